// The controller models the updater knows, by the ROM version record each keeps in controller
// memory, and the chip index that names the model found.
#pragma once
#include <cstdint>

struct ChipRomEntry {
    uint16_t versionAddress;
    char romCode[6]; // five characters; the first four are compared
    uint8_t subVersion;
    uint16_t flashKindRegister;
    uint8_t subVersionAtLeast; // 0: the sub-version must be equal; else at least
    uint8_t padSetup;
};

constexpr int CHIP_TABLE_ROWS = 35;

// clang-format off
inline constexpr ChipRomEntry g_chipTable[CHIP_TABLE_ROWS] = {
    {0x9FF8, "703R0", 1, 0x03C5, 1, 0}, // 0
    {0x9FF8, "704R0", 3, 0x031D, 1, 0}, // 1
    {0x9FF8, "709R0", 1, 0x0530, 0, 0}, // 2
    {0x9FF8, "709R0", 2, 0x05F0, 1, 0}, // 3
    {0xD2B2, "705R0", 1, 0x0530, 0, 0}, // 4
    {0xDFF8, "705R0", 2, 0x05E0, 0, 0}, // 5
    {0xDFF8, "705R0", 3, 0x05F0, 1, 0}, // 6
    {0xDFF8, "706R0", 1, 0x05F0, 0, 0}, // 7
    {0xDFF8, "702R0", 1, 0x05F0, 1, 1}, // 8
    {0xBFF8, "701R0", 1, 0x05F0, 1, 0}, // 9
    {0xBFF8, "708R0", 1, 0x0690, 0, 0}, // 10
    {0xBFF8, "708R0", 2, 0x05F0, 1, 0}, // 11
    {0xBFF8, "710R0", 1, 0x05F0, 1, 1}, // 12
    {0xBFF8, "706R0", 2, 0x05F0, 1, 1}, // 13
    {0xBFF8, "711R0", 1, 0x05F0, 1, 1}, // 14
    {0xBFF8, "718R0", 1, 0x05F0, 1, 1}, // 15
    {0xBFF8, "717R0", 1, 0x05F0, 1, 1}, // 16
    {0xBFF8, "727R0", 1, 0x05F0, 0, 1}, // 17
    {0xBFF8, "727R0", 2, 0x05F0, 1, 1}, // 18
    {0xBFF8, "723R0", 1, 0x05F0, 1, 1}, // 19
    {0xBFF8, "748R0", 1, 0x05F0, 1, 1}, // 20
    {0xBFF8, "748R0", 1, 0x05F0, 1, 1}, // 21: reached only from row 20's probe
    {0xBFF8, "750R0", 1, 0x05F0, 1, 1}, // 22
    {0xBFF8, "751R0", 1, 0x05F0, 1, 1}, // 23
    {0xBFF8, "760R0", 1, 0x05F0, 1, 1}, // 24
    {0xBFF8, "761R0", 1, 0x05F0, 1, 1}, // 25
    {0xC7F8, "707R0", 1, 0x05F0, 0, 1}, // 26
    {0xC7F8, "707R0", 2, 0x05F0, 1, 1}, // 27
    {0xAFF8, "715R0", 1, 0x05F0, 1, 1}, // 28
    {0xAFF8, "716R0", 1, 0x05F0, 1, 1}, // 29
    {0xAFF8, "717R0", 1, 0x05F0, 1, 1}, // 30
    {0xAFF8, "721R0", 1, 0x05F0, 0, 1}, // 31
    {0x9FF8, "728R0", 1, 0x05F0, 0, 1}, // 32
    {0xAFF8, "724R0", 1, 0x05F0, 0, 1}, // 33
    {0xAFF8, "712R0", 1, 0x05F0, 1, 1}, // 34
};
// clang-format on

// Where the controllers keep their record, in the order they are read.
inline constexpr uint16_t g_romVersionAddresses[6] = {0x9FF8, 0xD2B2, 0xDFF8,
                                                      0xBFF8, 0xC7F8, 0xAFF8};

// Rows the probes move to, and the rows with steps of their own elsewhere.
constexpr int CHIP_ROW_718R = 15;
constexpr int CHIP_ROW_748R = 20;
constexpr int CHIP_ROW_749R = 21;
constexpr int CHIP_ROW_750R = 22;
constexpr int CHIP_ROW_751R = 23;
constexpr int CHIP_ROW_760R = 24;
constexpr int CHIP_ROW_761R = 25;

// Row of g_chipTable that identified the controller; 0 until the first identification.
extern int32_t g_chipIndex;

// The row of the current chip index (row 0 should the index ever be out of range).
const ChipRomEntry& CurrentChipRow();

// A ROM code matches a record when the record's first four bytes equal the code's first four
// characters, ASCII letters without regard to case.
bool RomCodeMatches(const uint8_t* record, const char* romCode);
