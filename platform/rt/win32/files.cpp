// The C run-time's file services on Windows: paths are UTF-16 there, so they go through as they
// are. Only run-time headers here, no Windows ones.
#include "platform/rt/files.h"
#include "platform/rt/file_faults.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cwchar>
#include <io.h>
#include <map>
#include <mutex>
#include <stdio.h>
#include <sys/stat.h>
#include <vector>

namespace rt {
namespace {

struct Search {
    std::vector<FindData> entries;
    size_t next = 0;
};

struct Searches {
    std::mutex mutex;
    std::map<FindHandle, Search> open;
    FindHandle nextHandle = 1;
};

Searches& TheSearches() {
    static Searches searches;
    return searches;
}

std::atomic<int64_t> g_readLimit{-1};

struct FakeListing {
    std::mutex mutex;
    std::vector<FindData> entries;
};

FakeListing& TheFakeListing() {
    static FakeListing listing;
    return listing;
}

// "." and ".." first, then the other names in character order, whatever order the file system
// keeps them in.
bool ListedBefore(const FindData& a, const FindData& b) {
    auto rank = [](const std::wstring& n) { return n == L"." ? 0 : n == L".." ? 1 : 2; };
    if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
    return a.name < b.name;
}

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
    std::sort(entries.begin(), entries.end(), ListedBefore);
    return entries;
}

} // namespace

FindHandle FindFirst(const std::wstring& pattern, FindData* data) {
    if (!data) return kInvalidFind;
    std::vector<FindData> entries;
    {
        FakeListing& fake = TheFakeListing();
        std::lock_guard lock(fake.mutex);
        entries = fake.entries;
    }
    if (entries.empty()) entries = ListDirectory(pattern);
    if (entries.empty()) return kInvalidFind;
    *data = entries.front();
    Searches& s = TheSearches();
    std::lock_guard lock(s.mutex);
    const FindHandle handle = s.nextHandle++;
    s.open[handle] = Search{std::move(entries), 1};
    return handle;
}

int FindNext(FindHandle handle, FindData* data) {
    Searches& s = TheSearches();
    std::lock_guard lock(s.mutex);
    auto it = s.open.find(handle);
    if (!data || it == s.open.end() || it->second.next >= it->second.entries.size()) return -1;
    *data = it->second.entries[it->second.next++];
    return 0;
}

int FindClose(FindHandle handle) {
    Searches& s = TheSearches();
    std::lock_guard lock(s.mutex);
    return s.open.erase(handle) == 1 ? 0 : -1;
}

int OpenFile(FilePtr* file, const std::wstring& path, const wchar_t* mode) {
    if (!file || !mode) return EINVAL;
    file->reset();
    // Only reading is used.
    if (mode[0] != L'r' || std::wcschr(mode, L'+')) return EINVAL;
    file->reset(_wfopen(path.c_str(), mode));
    return *file ? 0 : (errno ? errno : ENOENT);
}

void LimitFileReadsForTests(int64_t bytes) {
    g_readLimit.store(bytes);
}

void ListEntriesForTests(std::vector<FindData> entries) {
    FakeListing& fake = TheFakeListing();
    std::lock_guard lock(fake.mutex);
    fake.entries = std::move(entries);
}

} // namespace rt

BOOL CFile::Open(const wchar_t* path, UINT flags) {
    Close();
    if (!path) return FALSE;
    if ((flags & 0x3) != modeRead) return FALSE;
    return rt::OpenFile(&m_file, path, L"rb") == 0 ? TRUE : FALSE;
}

uint64_t CFile::GetLength() const {
    struct _stat64 info {};
    if (!m_file || _fstat64(_fileno(m_file.get()), &info) != 0) return 0;
    return static_cast<uint64_t>(info.st_size);
}

UINT CFile::Read(void* buffer, UINT count) {
    if (!m_file || !buffer) return 0;
    const int64_t limit = rt::g_readLimit.load();
    if (limit >= 0 && count > limit) count = static_cast<UINT>(limit);
    return static_cast<UINT>(std::fread(buffer, 1, count, m_file.get()));
}

void CFile::Close() {
    m_file.reset();
}
