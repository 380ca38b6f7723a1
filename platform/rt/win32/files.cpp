// The C run-time's file services on Windows: paths are UTF-16 there, so they go through as they
// are. Only run-time headers here, no Windows ones.
#include "platform/rt/files.h"
#include "platform/rt/files_shared.h"

#include <cerrno>
#include <cwchar>
#include <cwctype>
#include <io.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace rt {
namespace {

std::vector<FindData> ListDirectory(const std::wstring& pattern) {
    std::vector<FindData> entries;
    _wfinddata64_t found{};
    const intptr_t search = _wfindfirst64(pattern.c_str(), &found);
    if (search == -1) return entries;
    do {
        FindData entry;
        entry.attrib = (found.attrib & _A_SUBDIR) ? A_SUBDIR : 0;
        entry.size = found.size;
        entry.name = found.name;
        entries.push_back(std::move(entry));
    } while (_wfindnext64(search, &found) == 0);
    _findclose(search);
    // Kept in the platform's order: the first image there is the one a user sees first.
    return entries;
}

// A last component that the system takes for a device in any folder ("NUL.src", "com1 .src"):
// its part before the first dot or colon, trailing spaces dropped, is a DOS device's name.
bool NamesADevice(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring base = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    base = base.substr(0, base.find_first_of(L".:"));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    for (wchar_t& c : base) c = static_cast<wchar_t>(std::towupper(c));
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (base == device) return true;
    // COM0-9 and LPT0-9, with the superscript digits too.
    return base.size() == 4 && (base.starts_with(L"COM") || base.starts_with(L"LPT")) &&
           (std::iswdigit(base[3]) || base[3] == L'\u00B9' || base[3] == L'\u00B2' ||
            base[3] == L'\u00B3');
}

} // namespace

FindHandle FindFirst(const std::wstring& pattern, FindData* data) {
    if (!data) return kInvalidFind;
    std::vector<FindData> entries = FakeListing();
    if (entries.empty()) entries = ListDirectory(pattern);
    return StartSearch(std::move(entries), data);
}

int OpenFile(FilePtr* file, const std::wstring& path, const wchar_t* mode) {
    if (!file || !mode) return EINVAL;
    file->reset();
    // Only reading is used. A file that can only be made through a "\\?\" path may still carry
    // a device's name, and opening it by that name would open the device.
    if (mode[0] != L'r' || std::wcschr(mode, L'+')) return EINVAL;
    if (NamesADevice(path)) return EACCES;
    file->reset(_wfopen(path.c_str(), mode));
    return *file ? 0 : (errno ? errno : ENOENT);
}

} // namespace rt

uint64_t CFile::GetLength() const {
    struct _stat64 info {};
    if (!m_file || _fstat64(_fileno(m_file.get()), &info) != 0) return 0;
    return static_cast<uint64_t>(info.st_size);
}
