// Where the firmware keeps its parameter area in the camera flash, by controller model, and
// where in it the firmware version string lies.
#pragma once
#include <cstdint>

enum LayoutCode : uint8_t {
    LAYOUT_NONE, // the model's flash cannot be read this way
    LAYOUT_FIXED_C000,
    LAYOUT_HEADER_BYTES,
    LAYOUT_HEADER_DWORDS,
    LAYOUT_FIXED_5800,
    LAYOUT_DEFAULT,
};

constexpr uint32_t LAYOUT_HEADER_ADDRESS = 0x160;
constexpr int32_t LAYOUT_HEADER_BYTES_LENGTH = 32;
constexpr int32_t LAYOUT_HEADER_DWORDS_LENGTH = 43;
constexpr uint32_t VERSION_DESCRIPTOR_OFFSET = 0xC0;
constexpr int32_t VERSION_DESCRIPTOR_LENGTH = 64;
constexpr uint32_t FLASH_ADDRESS_LIMIT = 0x20000;
constexpr int VERSION_TEXT_SIZE = 100;

constexpr int LAYOUT_ROM_CODES = 19;
inline constexpr char g_layoutRomCodes[LAYOUT_ROM_CODES][6] = {
    "706R0", "707R0", "717R0", "718R0", "748R0", "750R0", "751R0", "760R0", "761R0", "715R0",
    "716R0", "721R0", "723R0", "749R0", "727R0", "724R0", "712R0", "728R0", "702R0"};

// One rule: a ROM code (index into g_layoutRomCodes), the sub-version it needs (equal, or at
// least), the type character it needs (0: any) and the layout it gives.
struct LayoutRule {
    uint8_t code;
    uint8_t subVersion;
    bool subVersionAtLeast;
    char typeChar;
    LayoutCode layout;
};

constexpr int LAYOUT_RULES = 21;
// Tested in order; a record that no rule takes gets LAYOUT_DEFAULT.
// clang-format off
inline constexpr LayoutRule g_layoutRules[LAYOUT_RULES] = {
    {0, 2, true, 0, LAYOUT_NONE},              //  1: 706R0
    {1, 1, false, 0, LAYOUT_FIXED_C000},       //  2: 707R0
    {2, 1, false, '0', LAYOUT_FIXED_C000},     //  3: 717R0
    {3, 1, false, 0, LAYOUT_FIXED_C000},       //  4: 718R0
    {1, 2, false, 0, LAYOUT_HEADER_BYTES},     //  5: 707R0
    {4, 1, false, 0, LAYOUT_HEADER_BYTES},     //  6: 748R0
    {5, 1, false, 0, LAYOUT_HEADER_BYTES},     //  7: 750R0
    {6, 1, false, 0, LAYOUT_HEADER_BYTES},     //  8: 751R0
    {7, 1, false, 0, LAYOUT_HEADER_BYTES},     //  9: 760R0
    {8, 1, false, 0, LAYOUT_HEADER_BYTES},     // 10: 761R0
    {9, 1, false, 0, LAYOUT_HEADER_DWORDS},    // 11: 715R0
    {10, 1, false, 0, LAYOUT_HEADER_DWORDS},   // 12: 716R0
    {2, 1, false, 'F', LAYOUT_HEADER_DWORDS},  // 13: 717R0
    {11, 1, false, 'F', LAYOUT_HEADER_DWORDS}, // 14: 721R0
    {12, 1, false, 'F', LAYOUT_HEADER_DWORDS}, // 15: 723R0
    {13, 1, false, 'F', LAYOUT_HEADER_DWORDS}, // 16: 749R0
    {14, 1, false, 'F', LAYOUT_HEADER_DWORDS}, // 17: 727R0
    {15, 1, false, 'F', LAYOUT_HEADER_DWORDS}, // 18: 724R0
    {16, 1, false, 'F', LAYOUT_HEADER_DWORDS}, // 19: 712R0
    {17, 1, false, 0, LAYOUT_HEADER_DWORDS},   // 20: 728R0
    {18, 0, true, 0, LAYOUT_FIXED_5800},       // 21: 702R0, any sub-version
};
// clang-format on
