// The simulated camera's flash kept in a file, so a camera remembers its content from one run
// of the program to the next.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sim {

// $XDG_STATE_HOME/camera-updater/flash.bin, or ~/.local/state/camera-updater/flash.bin when
// XDG_STATE_HOME is unset or not absolute; empty when neither can be formed. On Windows
// %LOCALAPPDATA%\camera-updater\flash.bin.
std::filesystem::path DefaultFlashFilePath();

enum class FlashFileStatus {
    Loaded,  // the file's content is now the flash's
    Missing, // no file yet: the flash is left as it is
    Failed,  // unreadable, or not the flash's size: the flash is left as it is
};

// Reads the file into `flash`, which must already have the part's size.
FlashFileStatus LoadFlashFile(const std::filesystem::path& path, std::vector<uint8_t>& flash,
                              std::string* error);

// Writes the content through a temporary file that replaces the old one only when complete,
// so an interrupted save never leaves a torn flash behind. Creates the folder.
bool SaveFlashFile(const std::filesystem::path& path, const std::vector<uint8_t>& flash,
                   std::string* error);

} // namespace sim
