// The firmware image file: the whole new flash content, found by extension and signature in a
// directory and loaded into the device object (CXuDevice::LoadFirmwareFile).
#pragma once
#include <string>

inline constexpr wchar_t FIRMWARE_EXT_UPPER[] = L"SRC";
inline constexpr wchar_t FIRMWARE_EXT_LOWER[] = L"src";
// The first bytes of every image; the load tests the first four, the search all eight.
inline constexpr char FIRMWARE_MAGIC[] = "QX7D";
inline constexpr char FIRMWARE_SIGNATURE[] = "QX7D7021";

// Looks in `directory` for the first file, in the order the directory search lists them, whose
// name ends in ".SRC" or ".src" and whose first eight bytes are the signature. 1 with its full
// path in *path; 0 with *path untouched. An empty `directory` is searched nowhere.
int FindFirmwareFile(std::wstring* path, std::wstring directory);
