// The Windows resources written from the resource data: the icon file's images, the PNG of the
// large image, the resource script's dialogs, strings and version, and the manifest.
#include "res/manifest.h"
#include "res/rc/icon_file.h"
#include "res/rc/png.h"
#include "res/rc/rc_script.h"
#include "res/resources.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Reads a little-endian 16-bit value at a byte offset, as icon files and deflate block headers
// store them.
uint32_t Le16(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8;
}
// Two Le16 halves, low half first: the little-endian 32-bit value at the offset.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return Le16(b, at) | Le16(b, at + 2) << 16;
}
// Big-endian, as PNG stores chunk lengths and image sizes.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// Pixels are ARGB with alpha in the top byte, so kRed is opaque red and kClear is fully
// transparent.
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kClear = 0x00000000;

// A 2x2 icon: red, clear / clear, red; and an 8x8 one of a single colour.
constexpr std::array<uint32_t, 4> kSmall = {kRed, kClear, kClear, kRed};
// Sixty-four copies of one opaque colour, built at compile time.
constexpr std::array<uint32_t, 64> kLarge = [] {
    std::array<uint32_t, 64> p{};
    for (auto& v : p) v = 0xFF0000FF;
    return p;
}();
constexpr ui::IconImage kImages[] = {{2, 2, kSmall}, {8, 8, kLarge}};
constexpr ui::IconResource kIcon{7, kImages};

TEST(IconPicture, TakesTheNearestLargerPictureElseTheLargest) {
    // 2 px: its own; 1 px: the 2 px one scaled down; 4 px: the 8 px one; 16 px: the 8 px one.
    EXPECT_EQ(res::rc::PictureAt(kIcon, 2), std::vector<uint32_t>(kSmall.begin(), kSmall.end()));
    EXPECT_EQ(res::rc::PictureAt(kIcon, 1), std::vector<uint32_t>{kRed});
    EXPECT_EQ(res::rc::PictureAt(kIcon, 4), std::vector<uint32_t>(16, 0xFF0000FF));
    EXPECT_EQ(res::rc::PictureAt(kIcon, 16), std::vector<uint32_t>(256, 0xFF0000FF));
    EXPECT_TRUE(res::rc::PictureAt(ui::IconResource{1, {}}, 16).empty());
}

// Palette(4) holds 16 entries and Palette(8) holds 256, whose first 16 equal Palette(4).
// NearestIndex returns the position of the closest entry.
TEST(IconPicture, PalettesHoldTheStandardColoursFirst) {
    const std::vector<uint32_t> four = res::rc::Palette(4);
    const std::vector<uint32_t> eight = res::rc::Palette(8);
    ASSERT_EQ(four.size(), 16u);
    ASSERT_EQ(eight.size(), 256u);
    EXPECT_TRUE(std::equal(four.begin(), four.end(), eight.begin()));
    EXPECT_EQ(res::rc::NearestIndex(four, kRed), 9);
    EXPECT_EQ(res::rc::NearestIndex(four, 0xFF7F7F7F), 8); // grey
    // After the 16 standard colours, the index 16 + r*36 + g*6 + b counts levels per channel. Here
    // 0x33, 0x66 and 0x99 are levels 1, 2 and 3, giving 67.
    EXPECT_EQ(res::rc::NearestIndex(eight, 0xFF336699), 16 + 1 * 36 + 2 * 6 + 3);
}

// The file has a 6-byte header (type 1 at byte 2, the image count at byte 4), then one 16-byte
// entry per image. An entry's width byte is 0 for 256, and its colour count is 16 for 4-bit
// images. Images follow the directory back to back in entry order and end exactly at the end of
// the file.
TEST(IconFile, HasThirteenImagesOfTheirSizesAndDepths) {
    const std::vector<uint8_t> file = res::rc::IconFile(res::Module().icons[0]);
    ASSERT_GE(file.size(), 6u + 16 * 13);
    EXPECT_EQ(Le16(file, 2), 1u); // an icon
    ASSERT_EQ(Le16(file, 4), 13u);
    size_t expectedOffset = 6 + 16 * 13;
    for (size_t i = 0; i < 13; ++i) {
        SCOPED_TRACE(i);
        const res::rc::IconFormat f = res::rc::kIconFormats[i];
        const size_t entry = 6 + 16 * i;
        EXPECT_EQ(file[entry], f.size == 256 ? 0 : f.size);
        EXPECT_EQ(file[entry + 2], f.bitsPerPixel == 4 ? 16 : 0);
        EXPECT_EQ(Le16(file, entry + 6), static_cast<uint32_t>(f.bitsPerPixel));
        const uint32_t size = Le32(file, entry + 8);
        const uint32_t offset = Le32(file, entry + 12);
        EXPECT_EQ(offset, expectedOffset);
        expectedOffset += size;
        ASSERT_LE(offset + size, file.size());
        // A PNG-encoded image starts with the PNG signature instead of a bitmap header.
        if (f.png) {
            EXPECT_EQ(Be32(file, offset), 0x89504E47u);
            continue;
        }
        // A bitmap image starts with a 40-byte header whose height is twice the size, covering
        // both the colour rows and the one-bit mask rows.
        EXPECT_EQ(Le32(file, offset), 40u);
        EXPECT_EQ(Le32(file, offset + 8), static_cast<uint32_t>(f.size * 2));
        // Rows are padded to 4 bytes. For 16 px at 4 bits this gives colour rows of 8 bytes, mask
        // rows of 4 and a 64-byte palette of 16 four-byte entries, so 40 + 64 + 12 * 16 = 296
        // bytes.
        const size_t colourRow = (f.size * f.bitsPerPixel + 31) / 32 * 4;
        const size_t maskRow = (f.size + 31) / 32 * 4;
        const size_t palette = f.bitsPerPixel <= 8 ? (4u << f.bitsPerPixel) : 0;
        EXPECT_EQ(size, 40 + palette + (colourRow + maskRow) * f.size);
    }
    EXPECT_EQ(expectedOffset, file.size());
}

// Red is index 9 of the 4-bit palette and clear pixels get index 0, packed two pixels per byte, so
// the left half of the top row is 0x99 bytes. A mask bit is 1 where the pixel is clear. The 32-bit
// image has 64-byte rows and no palette.
TEST(IconFile, PaletteImagesMaskTheClearPixels) {
    // Scaled up from 2x2, the 16 px images are red top left and bottom right, clear elsewhere.
    const std::vector<uint8_t> file = res::rc::IconFile(ui::IconResource{7, {kImages, 1}});
    ASSERT_FALSE(file.empty());
    const size_t image = Le32(file, 6 + 12);             // 16 px, 4 bits
    const size_t colours = image + 40 + 16 * 4;          // rows bottom-up, 8 bytes each
    const size_t mask = colours + 8 * 16;                // rows of 4 bytes
    EXPECT_EQ(file[colours + 15 * 8], 0x99);             // top row, left: red
    EXPECT_EQ(file[colours + 15 * 8 + 7], 0x00);         // top row, right: clear
    EXPECT_EQ(file[mask + 15 * 4], 0x00);                // top left drawn
    EXPECT_EQ(file[mask + 15 * 4 + 1], 0xFF);            // top right masked out
    EXPECT_EQ(file[mask + 0 * 4], 0xFF);                 // bottom left masked out
    const size_t image32 = Le32(file, 6 + 16 * 8 + 12);  // 16 px, 32 bits
    EXPECT_EQ(Le32(file, image32 + 40 + 15 * 64), kRed); // top left, alpha kept
    EXPECT_EQ(Le32(file, image32 + 40 + 15 * 64 + 60), kClear);
}

// 256 rows of one filter byte and 1024 pixel bytes make 262400 bytes, which need five stored
// blocks of at most 65535 bytes.
TEST(Png, StoresTheRowsInBlocksOfAtMost65535Bytes) {
    // 256 x 256 RGBA rows with their filter bytes take five stored blocks.
    std::vector<uint32_t> pixels(256 * 256);
    // Varied values, so a byte put in the wrong place shows.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i * 2654435761u);
    const std::vector<uint8_t> png = res::rc::EncodePng(256, 256, pixels);
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(Be32(png, 8), 13u);
    EXPECT_EQ(Be32(png, 16), 256u);
    EXPECT_EQ(Be32(png, 20), 256u);
    // The IDAT chunk follows the 8-byte signature and the IHDR chunk, whose 13 data bytes come
    // with 12 bytes of length, type and checksum.
    const size_t idat = 8 + 12 + 13;
    const uint32_t length = Be32(png, idat);
    std::vector<uint8_t> raw;
    size_t at = idat + 8 + 2; // after the zlib header
    for (bool last = false; !last;) {
        // Each stored block begins with a byte whose bit 0 marks the last block, then its length
        // and that length's ones' complement, little-endian.
        last = png[at] & 1;
        const uint32_t n = Le16(png, at + 1);
        EXPECT_EQ(Le16(png, at + 3), ~n & 0xFFFF);
        raw.insert(raw.end(), png.begin() + static_cast<ptrdiff_t>(at + 5),
                   png.begin() + static_cast<ptrdiff_t>(at + 5 + n));
        at += 5 + n;
    }
    EXPECT_EQ(at + 4, idat + 8 + length); // the checksum ends the stream
    ASSERT_EQ(raw.size(), 256u * (1 + 256 * 4));
    // Pixel 3 of row 1. In the raw data each pixel is stored red first and alpha fourth, taken
    // from bits 16-23 and 24-31 of the ARGB value.
    const uint32_t p = pixels[256 + 3];
    const size_t row1 = 1 + 256 * 4;
    EXPECT_EQ(raw[row1], 0); // no filter
    EXPECT_EQ(raw[row1 + 1 + 3 * 4], static_cast<uint8_t>(p >> 16));
    EXPECT_EQ(raw[row1 + 1 + 3 * 4 + 3], static_cast<uint8_t>(p >> 24));
}

// Quoted doubles quotation marks, escapes backslashes, newlines and tabs, and writes U+5E94 and
// U+7528 as \x escapes of four upper-case hex digits.
TEST(ResourceScript, QuotesTextAsWideLiterals) {
    struct Case {
        std::wstring text;
        std::string quoted;
    } cases[] = {
        {L"OK", "L\"OK\""},
        {L"say \"hi\"", "L\"say \"\"hi\"\"\""},
        {L"a\\b", "L\"a\\\\b\""},
        {L"out \n \t Update", "L\"out \\n \\t Update\""},
        {L"\u5e94\u7528", "L\"\\x5E94\\x7528\""},
    };
    for (const Case& c : cases) EXPECT_EQ(res::rc::Quoted(c.text), c.quoted);
}

TEST(ResourceScript, WritesDialogsStringsIconManifestAndVersion) {
    // Each fragment must appear verbatim in the script: the two dialogs, the same string table
    // under two languages, the icon and manifest entries, the fixed version fields and the version
    // blocks for both languages.
    const std::string rc = res::rc::RcScript(res::Module(), res::Version(), {"updater.manifest"});
    for (const char* line : {
             "102 DIALOGEX 0, 0, 222, 81\nSTYLE 0x90C80048\nEXSTYLE 0x00040000\n"
             "CAPTION L\"Camera Updater\"\nFONT 9, L\"MS Shell Dlg\", 400, 0, 0x01\n",
             "CONTROL L\"\", 1008, L\"msctls_progress32\", NOT 0x50000000 | 0x40800000, 21, 56, "
             "180, 9, 0x00000000\n",
             "100 DIALOGEX 0, 0, 170, 62\nSTYLE 0x80C800C8\n",
             "CONTROL 128, -1, L\"static\", NOT 0x50000000 | 0x50000003, 14, 14, 20, 20",
             "LANGUAGE 0x09, 0x00\nSTRINGTABLE\nBEGIN\n    101, L\"About Vaneo Camera "
             "Updater(&A)...\"\nEND\n",
             "LANGUAGE 0x04, 0x02\nSTRINGTABLE\nBEGIN\n    101, L\"About Vaneo Camera "
             "Updater(&A)...\"\nEND\n",
             "LANGUAGE 0x04, 0x02\n128 ICON \"icon128.ico\"\n",
             "LANGUAGE 0x09, 0x01\n1 24 \"updater.manifest\"\n",
             "FILEVERSION 1, 0, 0, 1\nPRODUCTVERSION 1, 0, 0, 1\nFILEFLAGSMASK 0x0000003F\n"
             "FILEFLAGS 0x00000000\nFILEOS 0x00040004\nFILETYPE 0x00000001\n",
             "BLOCK \"000904b0\"",
             "BLOCK \"080404b0\"",
             "VALUE L\"FileDescription\", L\"Vaneo Camera Updater\"\n",
             "VALUE \"Translation\", 0x0009, 1200, 0x0804, 1200\n",
         })
        EXPECT_NE(rc.find(line), std::string::npos) << line;
}

TEST(Manifest, NamesTheProgramsArchitecture) {
    for (const char* arch : {"x86", "amd64"}) {
        const std::string m = res::Manifest(arch);
        EXPECT_NE(m.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
                         "processorArchitecture=\"" +
                         std::string(arch) +
                         "\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\""),
                  std::string::npos);
        EXPECT_NE(m.find("level=\"asInvoker\" uiAccess=\"false\""), std::string::npos);
        EXPECT_NE(m.find(">true</dpiAware>"), std::string::npos);
    }
}

} // namespace
