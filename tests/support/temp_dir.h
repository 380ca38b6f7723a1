// A temporary directory for tests that need files; removed with everything in it at the end.
#pragma once
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cu-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) m_path = buffer.data();
        EXPECT_FALSE(m_path.empty());
    }
    ~TempDir() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::wstring Path() const { return text::FromUtf8(m_path); }

    // Writes a file and returns its full path.
    std::wstring Write(const std::wstring& name, const std::string& bytes) const {
        const std::string path = m_path + "/" + text::ToUtf8(name);
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return text::FromUtf8(path);
    }
    std::wstring Write(const std::wstring& name, const std::vector<uint8_t>& bytes) const {
        return Write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::wstring MakeDir(const std::wstring& name) const {
        const std::string path = m_path + "/" + text::ToUtf8(name);
        std::filesystem::create_directory(path);
        return text::FromUtf8(path);
    }

private:
    std::string m_path;
};
