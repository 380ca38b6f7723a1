// The run-time library's file services as the system uses them: a directory search, a stdio
// file opened by wide path, and the framework's file object. Paths are wide strings; the back
// end converts them at its edge.
#pragma once
#include "platform/wintypes.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace rt {

// Joins a directory and a name in a path.
#ifdef _WIN32
inline constexpr wchar_t kPathSeparator = L'\\';
#else
inline constexpr wchar_t kPathSeparator = L'/';
#endif

constexpr unsigned A_SUBDIR = 0x10; // a directory

struct FindData {
    unsigned attrib = 0;
    int64_t size = 0;
    std::wstring name;
};

using FindHandle = intptr_t;
constexpr FindHandle kInvalidFind = -1;

// Starts a search for the entries matching a pattern ("dir/*"): kInvalidFind when the directory
// cannot be read or nothing matches, else a handle with the first entry in `data`. On Windows
// entries come in the platform's order (on NTFS by name without regard to case); on Linux,
// whose directory order means nothing, in name order, "." and ".." first.
FindHandle FindFirst(const std::wstring& pattern, FindData* data);
// The next entry: 0, or -1 when there is none left.
int FindNext(FindHandle handle, FindData* data);
int FindClose(FindHandle handle);

// Ends a search when it goes out of scope.
class ScopedFind {
public:
    explicit ScopedFind(FindHandle handle) : m_handle(handle) {}
    ~ScopedFind() {
        if (m_handle != kInvalidFind) FindClose(m_handle);
    }
    ScopedFind(const ScopedFind&) = delete;
    ScopedFind& operator=(const ScopedFind&) = delete;
    FindHandle Get() const { return m_handle; }
    bool Valid() const { return m_handle != kInvalidFind; }

private:
    FindHandle m_handle;
};

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Opens a file by wide path with a stdio mode ("r", "rb"): 0, or the error number.
int OpenFile(FilePtr* file, const std::wstring& path, const wchar_t* mode);

} // namespace rt

// The framework's file object: open by path, length, read, close. Closed when destroyed.
class CFile {
public:
    static constexpr UINT modeRead = 0x0000;
    static constexpr UINT typeBinary = 0x8000;

    CFile() = default;
    ~CFile() { Close(); }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    BOOL Open(const wchar_t* path, UINT flags);
    uint64_t GetLength() const;
    // The number of bytes delivered; fewer than asked at the end of the file or on an error.
    UINT Read(void* buffer, UINT count);
    void Close();

private:
    rt::FilePtr m_file;
};
