/*
 * Keeps the identified chip index, with a range-checked lookup of its table row and a four-byte
 * ROM code comparison that ignores case.
 */
#include "link/chip_table.h"

int32_t g_chipIndex = 0;

namespace {
uint8_t FoldCase(uint8_t c) {
    // Only ASCII A-Z are lowered, by adding 32.
    return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c;
}
} // namespace

const ChipRomEntry& CurrentChipRow() {
    const int32_t row = g_chipIndex;
    return g_chipTable[row >= 0 && row < CHIP_TABLE_ROWS ? row : 0];
}

bool RomCodeMatches(const uint8_t* record, const char* romCode) {
    for (int i = 0; i < 4; ++i)
        if (FoldCase(record[i]) != FoldCase(static_cast<uint8_t>(romCode[i]))) return false;
    return true;
}
