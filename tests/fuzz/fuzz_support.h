// What the fuzz targets share: a check that stops the run where an invariant breaks, so the
// fuzzer keeps the input, and a scratch directory for the files a target makes.
#pragma once
#include "platform/utf8.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Prints the file, line and text of the failed condition to stderr, then aborts; the abort is what
// makes libFuzzer count the input as a crash and keep it. The do/while(0) wrapper lets the macro
// stand as a single statement, even after an unbraced if.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace fuzz {

class ScratchDir {
public:
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern is copied into a writable,
    // NUL-terminated buffer first; if mkdtemp fails, m_path stays empty.
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cu-fuzz-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) m_path = buffer.data();
    }
    // Removes the directory and everything in it; an empty path, left by a failed mkdtemp, is
    // skipped, and errors are swallowed so the destructor never throws.
    ~ScratchDir() {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    // Copying is deleted so that exactly one object owns the directory and removes it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Native() const { return m_path; }
    // Gives the wide path a name would have in the directory without creating anything; the join
    // is done in UTF-8 and converted back.
    std::wstring Path(const std::wstring& name) const {
        return text::FromUtf8(m_path + "/" + text::ToUtf8(name));
    }
    // Creates or truncates the file and writes the bytes; the write's success is not checked
    // before the path is returned.
    std::wstring Write(const std::wstring& name, const std::vector<uint8_t>& bytes) const {
        const std::string path = m_path + "/" + text::ToUtf8(name);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return text::FromUtf8(path);
    }

private:
    std::string m_path;
};

// One for the life of the process.
inline ScratchDir& Scratch() {
    // A function-local static, made on the first call and removed at process exit, so every input
    // of one run reuses the same directory.
    static ScratchDir dir;
    return dir;
}

} // namespace fuzz
