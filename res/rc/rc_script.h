// The resource script (.rc) of the program: its dialogs, strings, icon, manifest and version
// resource, written from the resource data so that the Windows program and the other back ends
// show the same dialogs.
#pragma once
#include "platform/ui/resources.h"
#include "res/version_info.h"

#include <string>

namespace res::rc {

// The files the script names, beside it.
struct ScriptFiles {
    std::string manifest;
};

// The icon file of an icon resource.
std::string IconFileName(UINT id);

inline constexpr WORD LANG_ENGLISH_US = 0x0409;
inline constexpr unsigned RT_MANIFEST = 24;

std::string RcScript(const ui::ResourceModule& module, const VersionResource& version,
                     const ScriptFiles& files);

// A wide string as a resource-script literal.
std::string Quoted(const std::wstring& text);

} // namespace res::rc
