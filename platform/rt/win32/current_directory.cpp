// The current directory from the C run-time, in UTF-16 as Windows keeps it.
#include "platform/rt/current_directory.h"

#include <cstdlib>
#include <direct.h>
#include <memory>
#include <string>

DWORD GetCurrentDirectoryW(DWORD length, wchar_t* buffer) {
    std::unique_ptr<wchar_t, decltype(&std::free)> path(_wgetcwd(nullptr, 0), &std::free);
    if (!path) return 0;
    const std::wstring wide = path.get();
    if (!buffer || wide.size() + 1 > length) return static_cast<DWORD>(wide.size() + 1);
    wide.copy(buffer, wide.size());
    buffer[wide.size()] = L'\0';
    return static_cast<DWORD>(wide.size());
}
