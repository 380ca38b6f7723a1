/*
 * Writes an uncompressed PNG. The pixel rows, each led by a filter byte of 0, are wrapped in a
 * zlib stream of stored deflate blocks. That stream is written between IHDR and IEND chunks, each
 * chunk closed by its CRC-32.
 */
#include "res/rc/png.h"

#include <array>
#include <string_view>

namespace res::rc {
namespace {

uint32_t Crc32(std::span<const uint8_t> bytes) {
    // Built once, on the first call, with one entry per byte value from the CRC-32 polynomial in
    // reflected form.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

uint32_t Adler32(std::span<const uint8_t> bytes) {
    uint32_t a = 1, b = 0;
    for (uint8_t v : bytes) {
        // Both sums are reduced modulo 65521 after every byte, so they never overflow.
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void PutBig32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data) {
    PutBig32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length.
    PutBig32(out, Crc32(std::span(out).subspan(start)));
}

// A zlib stream of stored deflate blocks.
std::vector<uint8_t> Zlib(std::span<const uint8_t> raw) {
    constexpr size_t kMaxBlock = 65535;
    // zlib header for deflate with no dictionary. Read as a big-endian number it is a multiple of
    // 31, as the header check requires.
    std::vector<uint8_t> out{0x78, 0x01};
    size_t at = 0;
    // A do-while loop, so empty input still yields one final, empty block.
    do {
        const size_t n = std::min(kMaxBlock, raw.size() - at);
        const bool last = at + n == raw.size();
        // The final bit is set only on the last block, and type 0 means stored. The length and its
        // one's complement follow, both little-endian.
        out.push_back(last ? 1 : 0);
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(~n));
        out.push_back(static_cast<uint8_t>(~n >> 8));
        out.insert(out.end(), raw.begin() + static_cast<ptrdiff_t>(at),
                   raw.begin() + static_cast<ptrdiff_t>(at + n));
        at += n;
    } while (at < raw.size());
    PutBig32(out, Adler32(raw));
    return out;
}

} // namespace

std::vector<uint8_t> EncodePng(int width, int height, std::span<const uint32_t> pixels) {
    std::vector<uint8_t> raw;
    raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * 4));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < width; ++x) {
            // ARGB pixels become RGBA bytes, keeping the straight alpha that PNG stores.
            const uint32_t argb = pixels[static_cast<size_t>(y) * width + x];
            raw.push_back(static_cast<uint8_t>(argb >> 16));
            raw.push_back(static_cast<uint8_t>(argb >> 8));
            raw.push_back(static_cast<uint8_t>(argb));
            raw.push_back(static_cast<uint8_t>(argb >> 24));
        }
    }
    std::vector<uint8_t> header;
    PutBig32(header, static_cast<uint32_t>(width));
    PutBig32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, no filter, no interlace

    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(out, "IHDR", header);
    PutChunk(out, "IDAT", Zlib(raw));
    PutChunk(out, "IEND", {});
    return out;
}

} // namespace res::rc
