#include "platform/rt/files.h"

#include "platform/rt/files_shared.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rt {
namespace {

// Closes a descriptor it holds.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    void Release() { fd = -1; }
    int fd;
};

// Empty when the directory cannot be read.
std::vector<FindData> ListDirectory(const std::string& directory, const std::string& wildcard) {
    std::vector<FindData> entries;
    DIR* dir = opendir(directory.c_str());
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
    std::vector<FindData> entries = FakeListing();
    if (entries.empty()) entries = ListDirectory(directory, wildcard);
    return StartSearch(std::move(entries), data);
}

int OpenFile(FilePtr* file, const std::wstring& path, const wchar_t* mode) {
    if (!file || !mode) return EINVAL;
    file->reset();
    // Only reading is used. The name is looked up once (symlinks followed) into an O_PATH
    // descriptor, which opens nothing: no device's open runs (it could arm a watchdog or take a
    // terminal) and a FIFO does not block. Only a regular file is then opened, through that
    // descriptor and not by name, so the file read is the inode checked whatever the name has
    // become. Without /proc/self/fd there is no such reopen, and the file is refused.
    if (mode[0] != L'r' || std::wcschr(mode, L'+')) return EINVAL;
    const std::string native = text::ToNativeName(path);
    const Descriptor found(open(native.c_str(), O_PATH | O_CLOEXEC));
    if (found.fd < 0) return errno ? errno : ENOENT;
    struct stat named {};
    if (fstat(found.fd, &named) != 0 || !S_ISREG(named.st_mode)) return EACCES;
    // Non-blocking: a lease another process holds on the file would make the open wait.
    const std::string reopen = "/proc/self/fd/" + std::to_string(found.fd);
    Descriptor opened(open(reopen.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (opened.fd < 0) return errno ? errno : ENOENT;
    struct stat info {};
    if (fstat(opened.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != named.st_dev ||
        info.st_ino != named.st_ino ||
        fcntl(opened.fd, F_SETFL, fcntl(opened.fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return EACCES;
    file->reset(fdopen(opened.fd, "r"));
    if (!*file) return errno ? errno : ENOMEM;
    opened.Release(); // the stream owns it now
    return 0;
}

} // namespace rt

uint64_t CFile::GetLength() const {
    struct stat info {};
    if (!m_file || fstat(fileno(m_file.get()), &info) != 0) return 0;
    return static_cast<uint64_t>(info.st_size);
}
