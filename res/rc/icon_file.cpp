/*
 * Turns an icon resource into the bytes of an .ico file. IconFile takes a picture for each entry
 * of kIconFormats from PictureAt and encodes it as PNG or as a bitmap with a mask. It then writes
 * the directory followed by the images. Bitmap uses Palette and NearestIndex at 4 and 8 bits, and
 * the mask hides pixels whose alpha is below kOpaqueAlpha.
 */
#include "res/rc/icon_file.h"

#include "res/rc/png.h"

#include <climits>

namespace res::rc {
namespace {

// Pixels at least this opaque are drawn by the palette images; the rest are masked out.
constexpr uint32_t kOpaqueAlpha = 128;

// Little-endian, as the bitmap and directory headers need. Put32 writes the low half first.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

bool Opaque(uint32_t argb) {
    return (argb >> 24) >= kOpaqueAlpha;
}

// Rows are padded to whole 32-bit words. For example 24 pixels at 4 bits take 12 bytes, and the
// 1-bit mask of that row takes 4.
size_t RowBytes(int width, int bitsPerPixel) {
    return (static_cast<size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

// A device-independent bitmap as icon files hold it: header with the doubled height, palette,
// colour rows and mask rows, both bottom-up.
std::vector<uint8_t> Bitmap(int size, int bpp, std::span<const uint32_t> pixels) {
    const std::vector<uint32_t> palette = bpp <= 8 ? Palette(bpp) : std::vector<uint32_t>();
    const size_t colourRow = RowBytes(size, bpp);
    const size_t maskRow = RowBytes(size, 1);
    std::vector<uint8_t> out;
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(size));
    // The height counts the colour rows and the mask rows together.
    Put32(out, static_cast<uint32_t>(size * 2));
    Put16(out, 1);
    Put16(out, static_cast<uint32_t>(bpp));
    Put32(out, 0); // BI_RGB
    Put32(out, static_cast<uint32_t>((colourRow + maskRow) * size));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0); // every palette entry used
    Put32(out, 0);
    for (uint32_t rgb : palette) Put32(out, rgb); // RGBQUAD: blue, green, red, 0

    for (int y = size - 1; y >= 0; --y) {
        std::vector<uint8_t> row(colourRow, 0);
        for (int x = 0; x < size; ++x) {
            const uint32_t argb = pixels[static_cast<size_t>(y) * size + x];
            // Copies the pixel's bytes low first, giving blue, green, red, alpha.
            if (bpp == 32) {
                for (int k = 0; k < 4; ++k)
                    row[static_cast<size_t>(x) * 4 + k] = static_cast<uint8_t>(argb >> (8 * k));
                continue;
            }
            // Masked pixels take index 0, since the mask hides them anyway.
            const uint8_t index = Opaque(argb) ? NearestIndex(palette, argb) : 0;
            if (bpp == 8)
                row[static_cast<size_t>(x)] = index;
            else
                row[static_cast<size_t>(x) / 2] |= static_cast<uint8_t>(x % 2 ? index : index << 4);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskRow, 0);
        for (int x = 0; x < size; ++x)
            if (!Opaque(pixels[static_cast<size_t>(y) * size + x]))
                row[static_cast<size_t>(x) / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

} // namespace

// Keeps the smallest image at least size wide, else the widest. For size 20 among 16, 24, 32, 48
// and 256, the 16 is replaced by 24, and nothing beats 24 after that. Images with too few pixels
// are skipped.
std::vector<uint32_t> PictureAt(const ui::IconResource& icon, int size) {
    const ui::IconImage* best = nullptr;
    for (const ui::IconImage& image : icon.images) {
        if (image.width <= 0 || image.height <= 0 ||
            image.pixels.size() < static_cast<size_t>(image.width) * image.height)
            continue;
        if (!best)
            best = &image;
        else if (image.width >= size && (best->width < size || image.width < best->width))
            best = &image;
        else if (best->width < size && image.width > best->width)
            best = &image;
    }
    if (!best) return {};
    std::vector<uint32_t> out(static_cast<size_t>(size) * size);
    // Nearest-neighbour scaling: each output pixel takes the source pixel at the same fraction of
    // the width and height.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            out[static_cast<size_t>(y) * size + x] =
                best->pixels[static_cast<size_t>(y * best->height / size) * best->width +
                             static_cast<size_t>(x * best->width / size)];
    return out;
}

std::vector<uint32_t> Palette(int bitsPerPixel) {
    std::vector<uint32_t> palette = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
    };
    // Eight bits add the 216 cube colours in steps of 51, then greys 10, 20 and so on up to 240,
    // which makes 16 + 216 + 24 = 256 entries.
    if (bitsPerPixel != 8) return palette;
    for (uint32_t r = 0; r < 6; ++r)
        for (uint32_t g = 0; g < 6; ++g)
            for (uint32_t b = 0; b < 6; ++b)
                palette.push_back((r * 51) << 16 | (g * 51) << 8 | b * 51);
    for (uint32_t k = 1; palette.size() < 256; ++k) {
        const uint32_t v = k * 10;
        palette.push_back(v << 16 | v << 8 | v);
    }
    return palette;
}

// Uses the squared distance over red, green and blue only. On a tie the lower index wins.
uint8_t NearestIndex(std::span<const uint32_t> palette, uint32_t argb) {
    int best = 0;
    long bestDistance = LONG_MAX;
    for (size_t i = 0; i < palette.size(); ++i) {
        long distance = 0;
        for (int shift : {16, 8, 0}) {
            const long d = static_cast<long>((argb >> shift) & 0xFF) -
                           static_cast<long>((palette[i] >> shift) & 0xFF);
            distance += d * d;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return static_cast<uint8_t>(best);
}

std::vector<uint8_t> IconFile(const ui::IconResource& icon) {
    std::vector<std::vector<uint8_t>> images;
    for (const IconFormat& f : kIconFormats) {
        const std::vector<uint32_t> pixels = PictureAt(icon, f.size);
        // The whole file is empty if any format finds no picture.
        if (pixels.empty()) return {};
        images.push_back(f.png ? EncodePng(f.size, f.size, pixels)
                               : Bitmap(f.size, f.bitsPerPixel, pixels));
    }
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, 1); // icon
    Put16(out, static_cast<uint32_t>(images.size()));
    // Images start after the 6-byte header and one 16-byte entry per image.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const IconFormat& f = kIconFormats[i];
        // A byte of 0 stands for 256 pixels.
        out.push_back(static_cast<uint8_t>(f.size >= 256 ? 0 : f.size));
        out.push_back(static_cast<uint8_t>(f.size >= 256 ? 0 : f.size));
        // The colour count is 16 at 4 bits and 0 otherwise.
        out.push_back(static_cast<uint8_t>(f.bitsPerPixel == 4 ? 16 : 0));
        out.push_back(0);
        Put16(out, 1);
        Put16(out, static_cast<uint32_t>(f.bitsPerPixel));
        Put32(out, static_cast<uint32_t>(images[i].size()));
        Put32(out, offset);
        offset += static_cast<uint32_t>(images[i].size());
    }
    for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
    return out;
}

} // namespace res::rc
