// The icon file (.ico) of an icon resource: every size the program's icon comes in, at 4 and
// 8 bits per pixel with a palette, at 32 bits with alpha, and the large size as PNG.
#pragma once
#include "platform/ui/resources.h"

#include <cstdint>
#include <span>
#include <vector>

namespace res::rc {

struct IconFormat {
    int size;
    int bitsPerPixel;
    bool png;
};

// The images of the file, in file order.
inline constexpr IconFormat kIconFormats[] = {
    {16, 4, false},  {24, 4, false},  {32, 4, false},  {48, 4, false},  {16, 8, false},
    {24, 8, false},  {32, 8, false},  {48, 8, false},  {16, 32, false}, {24, 32, false},
    {32, 32, false}, {48, 32, false}, {256, 32, true},
};

// The icon's picture at `size` pixels: its own of that size, else the nearest larger one scaled
// down, else the largest scaled up. Empty when the icon has no picture.
std::vector<uint32_t> PictureAt(const ui::IconResource& icon, int size);

// The palette of 4 (the 16 standard colours) or 8 bits per pixel (those, a 6x6x6 colour cube
// and greys), as 0x00RRGGBB.
std::vector<uint32_t> Palette(int bitsPerPixel);

// The index of the palette colour nearest to a pixel's colour.
uint8_t NearestIndex(std::span<const uint32_t> palette, uint32_t argb);

std::vector<uint8_t> IconFile(const ui::IconResource& icon);

} // namespace res::rc
