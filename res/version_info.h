// The program's version resource as data: the fixed part and the same entries in each
// language block.
#pragma once
#include "platform/wintypes.h"

#include <span>

namespace res {

struct VersionEntry {
    const wchar_t* key;
    const wchar_t* value;
};

struct VersionBlock {
    WORD language;
    WORD codePage;
    std::span<const VersionEntry> entries;
};

struct VersionResource {
    WORD fileVersion[4];
    WORD productVersion[4];
    DWORD fileFlagsMask;
    DWORD fileFlags;
    DWORD fileOs;
    DWORD fileType;
    std::span<const VersionBlock> blocks;
};

inline constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004;
inline constexpr DWORD VFT_APP = 0x00000001;
inline constexpr WORD CP_UNICODE = 1200;

const VersionResource& Version();

} // namespace res
