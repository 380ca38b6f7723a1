/*
 * Holds the search state the file back ends share. Each search copies its entries into a map keyed
 * by a rising handle, and FindNext walks that copy under a mutex, so later changes to the
 * directory do not reach a search already started. Tests can replace every listing and cap
 * CFile::Read through state that is read on each call.
 */
#include "platform/rt/files_shared.h"

#include "platform/rt/file_faults.h"

#include <atomic>
#include <map>
#include <mutex>

namespace rt {
namespace {

struct Search {
    std::vector<FindData> entries;
    // This is the index of the entry FindNext hands out next. StartSearch sets it to 1 because the
    // first entry was already given out.
    size_t next = 0;
};

struct Searches {
    std::mutex mutex;
    std::map<FindHandle, Search> open;
    // Handles start at 1 and only grow, so within this code none equals kInvalidFind (-1).
    FindHandle nextHandle = 1;
};

Searches& TheSearches() {
    static Searches searches;
    return searches;
}

std::atomic<int64_t> g_readLimit{-1};

struct FakeEntries {
    std::mutex mutex;
    std::vector<FindData> entries;
};

FakeEntries& TheFakeEntries() {
    static FakeEntries listing;
    return listing;
}

} // namespace

bool ListedBefore(const FindData& a, const FindData& b) {
    // For example, {"b", "..", "a", "."} sorts as ".", "..", "a", "b". Names compare by character
    // value, so "B" comes before "a".
    auto rank = [](const std::wstring& n) { return n == L"." ? 0 : n == L".." ? 1 : 2; };
    if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
    return a.name < b.name;
}

std::vector<FindData> FakeListing() {
    FakeEntries& fake = TheFakeEntries();
    std::lock_guard lock(fake.mutex);
    return fake.entries;
}

FindHandle StartSearch(std::vector<FindData> entries, FindData* data) {
    if (!data || entries.empty()) return kInvalidFind;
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
    // A null `data`, an unknown or closed handle and an exhausted search all return -1.
    if (!data || it == s.open.end() || it->second.next >= it->second.entries.size()) return -1;
    *data = it->second.entries[it->second.next++];
    return 0;
}

int FindClose(FindHandle handle) {
    Searches& s = TheSearches();
    std::lock_guard lock(s.mutex);
    // Closing a handle twice, or an unknown one, returns -1.
    return s.open.erase(handle) == 1 ? 0 : -1;
}

void LimitFileReadsForTests(int64_t bytes) {
    g_readLimit.store(bytes);
}

void ListEntriesForTests(std::vector<FindData> entries) {
    FakeEntries& fake = TheFakeEntries();
    std::lock_guard lock(fake.mutex);
    fake.entries = std::move(entries);
}

} // namespace rt

BOOL CFile::Open(const wchar_t* path, UINT flags) {
    // The previous file is closed first, so a failed open leaves the object closed.
    Close();
    if (!path) return FALSE;
    // Only reading is used; binary and text are the same here.
    if ((flags & 0x3) != modeRead) return FALSE;
    return rt::OpenFile(&m_file, path, L"rb") == 0 ? TRUE : FALSE;
}

UINT CFile::Read(void* buffer, UINT count) {
    if (!m_file || !buffer) return 0;
    const int64_t limit = rt::g_readLimit.load();
    // With a limit of 10, a request for 100 bytes reads 10; a limit of 0 delivers nothing.
    if (limit >= 0 && count > limit) count = static_cast<UINT>(limit);
    return static_cast<UINT>(std::fread(buffer, 1, count, m_file.get()));
}

void CFile::Close() {
    m_file.reset();
}
