#include "platform/rt/current_directory.h"

#include "platform/utf8.h"

#include <string>
#include <unistd.h>
#include <vector>

DWORD GetCurrentDirectoryW(DWORD length, wchar_t* buffer) {
    std::vector<char> path(4096);
    if (!getcwd(path.data(), path.size())) return 0;
    const std::wstring wide = text::FromNativeName(path.data());
    if (!buffer || wide.size() + 1 > length) return static_cast<DWORD>(wide.size() + 1);
    wide.copy(buffer, wide.size());
    buffer[wide.size()] = L'\0';
    return static_cast<DWORD>(wide.size());
}
