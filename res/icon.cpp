#include "res/resources.h"

#include <array>
#include <cstdint>

namespace res {
namespace {

// The application icon, a camera, drawn once and scaled to each size.
constexpr const char* kPicture[16] = {
    "................", //
    "................", //
    "....KKKK........", //
    "...KYYYYK.......", //
    "KKKKKKKKKKKKKKK.", //
    "KGGGGGGGGGGGGGK.", //
    "KGGGGKKKKKGGGGK.", //
    "KGGGKWWWWWKGGGK.", //
    "KGGKWBBBBBWKGGK.", //
    "KGGKWBBWBBWKGGK.", //
    "KGGKWBBBBBWKGGK.", //
    "KGGGKWWWWWKGGGK.", //
    "KGGGGKKKKKGGGGK.", //
    "KKKKKKKKKKKKKKK.", //
    "................", //
    "................", //
};

constexpr uint32_t Colour(char c) {
    switch (c) {
    case 'K':
        return 0xFF202020;
    case 'G':
        return 0xFF00C000;
    case 'Y':
        return 0xFFFFD000;
    case 'W':
        return 0xFFFFFFFF;
    case 'B':
        return 0xFF2040A0;
    default:
        return 0x00000000; // transparent
    }
}

template <int N> constexpr std::array<uint32_t, N * N> Scaled() {
    std::array<uint32_t, N * N> pixels{};
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) pixels[y * N + x] = Colour(kPicture[y * 16 / N][x * 16 / N]);
    return pixels;
}

constexpr auto k16 = Scaled<16>();
constexpr auto k24 = Scaled<24>();
constexpr auto k32 = Scaled<32>();
constexpr auto k48 = Scaled<48>();

constexpr ui::IconImage kImages[] = {
    {16, 16, k16},
    {24, 24, k24},
    {32, 32, k32},
    {48, 48, k48},
};

} // namespace

extern const ui::IconResource kIcons[1];
const ui::IconResource kIcons[1] = {{IDR_MAINFRAME, kImages}};

} // namespace res
