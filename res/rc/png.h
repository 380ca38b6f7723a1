// A PNG file of a picture, for the large image of an icon file.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace res::rc {

// `pixels`: rows top to bottom, each pixel 0xAARRGGBB. Stored without compression: the file
// only has to be a valid PNG that the platform decodes.
std::vector<uint8_t> EncodePng(int width, int height, std::span<const uint32_t> pixels);

} // namespace res::rc
