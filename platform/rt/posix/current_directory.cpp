#include "platform/rt/current_directory.h"

#include "platform/utf8.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

DWORD GetCurrentDirectoryW(DWORD length, wchar_t* buffer) {
    // Allocated to fit: a Linux path may be longer than any buffer fixed in advance.
    std::unique_ptr<char, decltype(&std::free)> path(getcwd(nullptr, 0), &std::free);
    if (!path) return 0;
    const std::wstring wide = text::FromNativeName(path.get());
    if (!buffer || wide.size() + 1 > length) return static_cast<DWORD>(wide.size() + 1);
    wide.copy(buffer, wide.size());
    buffer[wide.size()] = L'\0';
    return static_cast<DWORD>(wide.size());
}
