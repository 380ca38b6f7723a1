#include "platform/rt/files.h"

#include "platform/rt/file_faults.h"
#include "platform/utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cwchar>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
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

// "." and ".." first, then the other names in character order.
bool ListedBefore(const FindData& a, const FindData& b) {
    auto rank = [](const std::wstring& n) { return n == L"." ? 0 : n == L".." ? 1 : 2; };
    if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
    return a.name < b.name;
}

std::vector<FindData> ListDirectory(const std::string& directory, const std::string& wildcard,
                                    bool* readable) {
    std::vector<FindData> entries;
    DIR* dir = opendir(directory.c_str());
    *readable = dir != nullptr;
    if (!dir) return entries;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (fnmatch(wildcard.c_str(), name.c_str(), 0) != 0) continue;
        FindData data;
        data.name = text::FromNativeName(name);
        struct stat info {};
        const std::string path = directory == "/" ? "/" + name : directory + "/" + name;
        if (stat(path.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) data.attrib |= A_SUBDIR;
            data.size = static_cast<int64_t>(info.st_size);
        }
        entries.push_back(std::move(data));
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(), ListedBefore);
    return entries;
}

} // namespace

FindHandle FindFirst(const std::wstring& pattern, FindData* data) {
    if (!data) return kInvalidFind;
    const std::string text = text::ToNativeName(pattern);
    const size_t cut = text.rfind('/');
    std::string directory = ".";
    std::string wildcard = text;
    if (cut != std::string::npos) {
        directory = cut == 0 ? "/" : text.substr(0, cut);
        wildcard = text.substr(cut + 1);
    }
    bool readable = false;
    std::vector<FindData> entries;
    {
        FakeListing& fake = TheFakeListing();
        std::lock_guard lock(fake.mutex);
        entries = fake.entries;
        readable = !entries.empty();
    }
    if (!readable) entries = ListDirectory(directory, wildcard, &readable);
    if (!readable || entries.empty()) return kInvalidFind;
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
    // Only reading is used. A FIFO or a device would block the open or the read: anything but
    // a regular file (after symlinks) cannot be opened, and the open never waits.
    if (mode[0] != L'r' || std::wcschr(mode, L'+')) return EINVAL;
    const int fd = open(text::ToNativeName(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno ? errno : ENOENT;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return EACCES;
    }
    file->reset(fdopen(fd, "r"));
    if (*file) return 0;
    const int error = errno;
    close(fd);
    return error ? error : ENOMEM;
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
    // Only reading is used; binary and text are the same here.
    if ((flags & 0x3) != modeRead) return FALSE;
    return rt::OpenFile(&m_file, path, L"rb") == 0 ? TRUE : FALSE;
}

uint64_t CFile::GetLength() const {
    struct stat info {};
    if (!m_file || fstat(fileno(m_file.get()), &info) != 0) return 0;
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
