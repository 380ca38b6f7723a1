// The program's resources as data, the same for every back end: dialog templates with their
// controls, string tables by language and icons. The executable names its resource module at
// start (SetResourceModule); dialogs, strings and icons are looked up there.
#pragma once
#include "platform/wintypes.h"

#include <cstdint>
#include <span>
#include <string>

namespace ui {

struct ControlTemplate {
    int id;                   // -1: none
    const wchar_t* className; // "static", "button", "msctls_progress32"
    DWORD style;
    DWORD exStyle;
    int x, y, cx, cy; // dialog units
    const wchar_t* text;
    UINT iconId; // the picture of an SS_ICON control; 0 for none
};

struct DialogTemplate {
    UINT id;
    WORD language;
    const wchar_t* caption;
    DWORD style;
    DWORD exStyle;
    int x, y, cx, cy; // dialog units
    const wchar_t* fontFace;
    int fontPoints;
    int fontWeight;
    bool fontItalic;
    int fontCharset;
    std::span<const ControlTemplate> controls;
};

struct StringEntry {
    UINT id;
    const wchar_t* text;
};

struct StringTable {
    WORD language;
    std::span<const StringEntry> strings;
};

// One picture of an icon: rows top to bottom, each pixel 0xAARRGGBB.
struct IconImage {
    int width;
    int height;
    std::span<const uint32_t> pixels;
};

struct IconResource {
    UINT id;
    std::span<const IconImage> images;
};

struct ResourceModule {
    std::span<const DialogTemplate> dialogs;
    std::span<const StringTable> strings;
    std::span<const IconResource> icons;
};

inline constexpr WORD LANG_ENGLISH_NEUTRAL = 0x0009;
inline constexpr WORD LANG_CHINESE_SIMPLIFIED = 0x0804;

void SetResourceModule(const ResourceModule* module);
const ResourceModule* CurrentResourceModule();

// The language whose strings LoadString prefers.
void SetUiLanguage(WORD language);

const DialogTemplate* FindDialogTemplate(UINT id);
const IconResource* FindIcon(UINT id);
// The string of the preferred language, else of the first table that has it; false and an
// empty text when no table has it.
bool LoadString(UINT id, std::wstring& text);

} // namespace ui
