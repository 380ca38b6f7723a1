// The flash layout of the identified controller model and the firmware version string it
// points to.
#include "link/flash_layout.h"

#include "link/chip_table.h"
#include "link/xu_device.h"

namespace {

uint32_t BigEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

bool RuleHolds(const LayoutRule& rule, const uint8_t* record) {
    if (!RomCodeMatches(record, g_layoutRomCodes[rule.code])) return false;
    const uint8_t sub = record[5];
    if (rule.subVersionAtLeast ? sub < rule.subVersion : sub != rule.subVersion) return false;
    // The type character is compared exactly: 'f' is not 'F'.
    return rule.typeChar == 0 || record[6] == static_cast<uint8_t>(rule.typeChar);
}

LayoutCode ChooseLayout(const uint8_t* record) {
    for (const LayoutRule& rule : g_layoutRules)
        if (RuleHolds(rule, record)) return rule.layout;
    return LAYOUT_DEFAULT;
}

} // namespace

int CXuDevice::GetFlashLayout(FlashLayout* layout) {
    uint8_t record[8] = {};
    if (!ReadRomVersion(record)) return 0;
    FlashLayout result;
    switch (ChooseLayout(record)) {
    case LAYOUT_NONE:
        return 0;
    case LAYOUT_FIXED_C000:
        result = {0xC000, 0xCF00, 0xCF00};
        break;
    case LAYOUT_FIXED_5800:
        result = {0x5800, 0x6700, 0x6700};
        break;
    case LAYOUT_DEFAULT:
        result = {0x8000, 0x8800, 0};
        break;
    case LAYOUT_HEADER_BYTES: {
        uint8_t h[LAYOUT_HEADER_BYTES_LENGTH] = {};
        if (!ReadFlash(LAYOUT_HEADER_ADDRESS, h, sizeof h)) return 0;
        // Counts of 256-byte units.
        result.parameterBase = h[8] * 0x100u;
        result.secondBase = (h[8] + h[9]) * 0x100u;
        result.thirdBase = h[14] * 0x100u;
        break;
    }
    case LAYOUT_HEADER_DWORDS: {
        uint8_t h[LAYOUT_HEADER_DWORDS_LENGTH] = {};
        if (!ReadFlash(LAYOUT_HEADER_ADDRESS, h, sizeof h)) return 0;
        result.parameterBase = BigEndian32(h + 15);
        result.secondBase = result.parameterBase + BigEndian32(h + 19); // modulo 2^32
        result.thirdBase = BigEndian32(h + 39);
        break;
    }
    }
    *layout = result;
    return 1;
}

int CXuDevice::ReadFirmwareVersion(char* text) {
    FlashLayout layout;
    if (!GetFlashLayout(&layout)) return 0;
    if (layout.parameterBase >= FLASH_ADDRESS_LIMIT || layout.secondBase >= FLASH_ADDRESS_LIMIT ||
        layout.thirdBase >= FLASH_ADDRESS_LIMIT)
        return 0;
    // Past the top of the flash the 16-bit address would wrap into the upper bank's start.
    if (layout.parameterBase + VERSION_DESCRIPTOR_OFFSET + VERSION_DESCRIPTOR_LENGTH >
        FLASH_ADDRESS_LIMIT)
        return 0;
    uint8_t descriptor[VERSION_DESCRIPTOR_LENGTH] = {};
    const auto at = static_cast<int32_t>(layout.parameterBase + VERSION_DESCRIPTOR_OFFSET);
    if (!ReadFlash(at, descriptor, sizeof descriptor)) return 0;
    const int count = (static_cast<int>(descriptor[0]) - 2) / 2;
    // Only the characters that lie inside the bytes read are taken; a descriptor that
    // announces more is not a version string.
    constexpr int kMaxChars = (VERSION_DESCRIPTOR_LENGTH - 2) / 2;
    if (count < 0 || count > kMaxChars) return 0;
    for (int i = 0; i < count; ++i) text[i] = static_cast<char>(descriptor[2 + 2 * i]);
    return 1;
}
