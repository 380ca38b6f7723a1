// The names of a directory as the platform's own search lists them, in its order (Windows).
#pragma once
#ifdef _WIN32
#include <io.h>

#include <string>
#include <vector>

inline std::vector<std::wstring> PlatformListing(const std::wstring& pattern) {
    std::vector<std::wstring> names;
    _wfinddata64_t found{};
    const intptr_t search = _wfindfirst64(pattern.c_str(), &found);
    if (search == -1) return names;
    do names.push_back(found.name);
    while (_wfindnext64(search, &found) == 0);
    _findclose(search);
    return names;
}
#endif
