// A temporary directory for tests that need files; removed with everything in it at the end.
#pragma once
#include "platform/rt/files.h"
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// A new, empty directory under the system's temporary one; empty when none could be made.
inline std::filesystem::path MakeTempDirectory(const std::string& prefix) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path path = base / (prefix + std::to_string(random()));
        if (std::filesystem::create_directory(path, ec)) return path;
    }
    return {};
}

// A path as the system's wide strings hold it (UTF-8 file names on Linux).
inline std::wstring WidePath(const std::filesystem::path& path) {
#ifdef _WIN32
    return path.wstring();
#else
    return text::FromUtf8(path.string());
#endif
}

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "cu-test-") : m_path(MakeTempDirectory(prefix)) {
        EXPECT_FALSE(m_path.empty());
    }
    ~TempDir() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Native() const { return m_path; }
    std::wstring Path() const { return WidePath(m_path); }
    // The directory, the platform's separator and the name.
    std::wstring PathOf(const std::wstring& name) const {
        return Path() + rt::kPathSeparator + name;
    }

    // Writes a file and returns its full path.
    std::wstring Write(const std::wstring& name, const std::string& bytes) const {
        const std::wstring path = PathOf(name);
        std::ofstream(std::filesystem::path(NativeOf(path)), std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::wstring Write(const std::wstring& name, const std::vector<uint8_t>& bytes) const {
        return Write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::wstring MakeDir(const std::wstring& name) const {
        const std::wstring path = PathOf(name);
        std::filesystem::create_directory(NativeOf(path));
        return path;
    }

    // The file system's form of a wide path.
    static std::filesystem::path NativeOf(const std::wstring& path) {
#ifdef _WIN32
        return path;
#else
        return text::ToUtf8(path);
#endif
    }

private:
    std::filesystem::path m_path;
};
