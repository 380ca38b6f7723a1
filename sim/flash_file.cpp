/*
 * Keeps the simulated flash in a file between runs. Loading accepts only a file of exactly the
 * flash's size, and the caller's buffer changes only when the whole image arrived. Saving writes
 * to a sibling ".new" file, flushes it and syncs it to disk, then renames it over the target. On
 * failure the temporary file is removed. Errors go to an optional string as the path followed by
 * the system's reason.
 */
#include "sim/flash_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace sim {
namespace {

// This deleter lets unique_ptr close the FILE on every return path, the early failures included.
struct FileClose {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// The error pointer may be null, and then the message is dropped.
void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Paths are wide on Windows; the narrow form there would depend on the code page.
std::FILE* OpenPath(const std::filesystem::path& path, bool write) {
#ifdef _WIN32
    return _wfopen(path.c_str(), write ? L"wb" : L"rb");
#else
    return std::fopen(path.c_str(), write ? "wb" : "rb");
#endif
}

// This returns true only when the OS reports the descriptor's data written out; _commit and fsync
// both return 0 on success. Without it, the rename could publish a file whose bytes are still only
// cached.
bool SyncToDisk(std::FILE* file) {
#ifdef _WIN32
    return _commit(_fileno(file)) == 0;
#else
    return ::fsync(::fileno(file)) == 0;
#endif
}

// The path goes through u8string so messages carry UTF-8 on every platform. The char8_t units are
// copied byte for byte into a plain string.
std::string Shown(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string Describe(const std::filesystem::path& path, int err) {
    return Shown(path) + ": " + std::strerror(err);
}

} // namespace

// On Windows the function returns inside the #ifdef, so the XDG lookup below runs only on other
// systems.
std::filesystem::path DefaultFlashFilePath() {
#ifdef _WIN32
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (!local || !*local) return {};
    return std::filesystem::path(local) / "camera-updater" / "flash.bin";
#endif
    std::filesystem::path base;
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as is a HOME that is not absolute; both fall through
    // to the HOME path or to the empty result.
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
    File file(OpenPath(path, false));
    if (!file) {
        // ENOENT means no file has been saved yet. That is not an error, so no message is set and
        // the flash keeps its content.
        if (errno == ENOENT) return FlashFileStatus::Missing;
        SetError(error, Describe(path, errno));
        return FlashFileStatus::Failed;
    }
    // Reading into a separate buffer leaves flash untouched when the file turns out short, long or
    // unreadable.
    std::vector<uint8_t> content(flash.size());
    const size_t read = std::fread(content.data(), 1, content.size(), file.get());
    // One byte more than the flash holds means the file belongs to another part.
    const bool longer = std::fgetc(file.get()) != EOF;
    // ferror covers both the fread and the fgetc. The standard does not require these stream calls
    // to set errno, so the message uses EIO's text.
    if (std::ferror(file.get())) {
        SetError(error, Describe(path, EIO));
        return FlashFileStatus::Failed;
    }
    // For a 64 KiB flash, a 65535-byte file fails on read and a 65537-byte file fails on longer.
    if (read != content.size() || longer) {
        SetError(error,
                 Shown(path) + ": not a " + std::to_string(flash.size()) + "-byte flash image");
        return FlashFileStatus::Failed;
    }
    flash = std::move(content);
    return FlashFileStatus::Loaded;
}

bool SaveFlashFile(const std::filesystem::path& path, const std::vector<uint8_t>& flash,
                   std::string* error) {
    std::error_code ec;
    // An existing folder is not an error here; ec is set only when creation actually fails.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        SetError(error, Shown(path.parent_path()) + ": " + ec.message());
        return false;
    }
    // The temporary file sits next to the target, for example flash.bin.new, so the rename stays
    // within one folder.
    std::filesystem::path temporary = path;
    temporary += ".new";
    {
        File file(OpenPath(temporary, true));
        if (!file) {
            SetError(error, Describe(temporary, errno));
            return false;
        }
        const bool written =
            std::fwrite(flash.data(), 1, flash.size(), file.get()) == flash.size() &&
            std::fflush(file.get()) == 0 && SyncToDisk(file.get());
        if (!written) {
            // errno is saved first because closing and removing the file may overwrite it.
            const int err = errno;
            // The file is closed before removal so the delete can succeed even where an open file
            // cannot be removed.
            file.reset();
            std::filesystem::remove(temporary, ec);
            SetError(error, Describe(temporary, err));
            return false;
        }
    }
    // rename replaces an existing image, so the path holds either the old image or the complete
    // new one.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        SetError(error, Shown(path) + ": " + ec.message());
        // ec is reused here. The outcome of the removal is ignored because the rename's error is
        // already recorded.
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace sim
