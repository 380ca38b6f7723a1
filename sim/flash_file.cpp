#include "sim/flash_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace sim {
namespace {

struct FileClose {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileClose>;

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string Describe(const std::filesystem::path& path, int err) {
    return path.string() + ": " + std::strerror(err);
}

} // namespace

std::filesystem::path DefaultFlashFilePath() {
    std::filesystem::path base;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return {};
        base = std::filesystem::path(home) / ".local" / "state";
    }
    return base / "camera-updater" / "flash.bin";
}

FlashFileStatus LoadFlashFile(const std::filesystem::path& path, std::vector<uint8_t>& flash,
                              std::string* error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        if (errno == ENOENT) return FlashFileStatus::Missing;
        SetError(error, Describe(path, errno));
        return FlashFileStatus::Failed;
    }
    std::vector<uint8_t> content(flash.size());
    const size_t read = std::fread(content.data(), 1, content.size(), file.get());
    // One byte more than the flash holds means the file belongs to another part.
    const bool longer = std::fgetc(file.get()) != EOF;
    if (std::ferror(file.get())) {
        SetError(error, Describe(path, EIO));
        return FlashFileStatus::Failed;
    }
    if (read != content.size() || longer) {
        SetError(error,
                 path.string() + ": not a " + std::to_string(flash.size()) + "-byte flash image");
        return FlashFileStatus::Failed;
    }
    flash = std::move(content);
    return FlashFileStatus::Loaded;
}

bool SaveFlashFile(const std::filesystem::path& path, const std::vector<uint8_t>& flash,
                   std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        SetError(error, path.parent_path().string() + ": " + ec.message());
        return false;
    }
    std::filesystem::path temporary = path;
    temporary += ".new";
    {
        File file(std::fopen(temporary.c_str(), "wb"));
        if (!file) {
            SetError(error, Describe(temporary, errno));
            return false;
        }
        const bool written =
            std::fwrite(flash.data(), 1, flash.size(), file.get()) == flash.size() &&
            std::fflush(file.get()) == 0 && ::fsync(::fileno(file.get())) == 0;
        if (!written) {
            const int err = errno;
            file.reset();
            std::filesystem::remove(temporary, ec);
            SetError(error, Describe(temporary, err));
            return false;
        }
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        SetError(error, path.string() + ": " + ec.message());
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace sim
