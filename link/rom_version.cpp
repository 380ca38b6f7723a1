// Identifies the controller model from the ROM version record in its memory, then tells apart
// the models that share a record by a short probe of their registers.
#include "link/asic_registers.h"
#include "link/chip_table.h"
#include "link/xu_device.h"

#include <cstring>

namespace {

bool RowMatches(const ChipRomEntry& row, const uint8_t* record) {
    if (!RomCodeMatches(record, row.romCode)) return false;
    const uint8_t sub = record[5];
    return row.subVersionAtLeast ? sub >= row.subVersion : sub == row.subVersion;
}

// Register reads of the probes: a failed read counts as 0, and no result is looked at.
uint8_t ReadOrZero(CXuDevice& device, uint16_t address) {
    uint8_t value = 0;
    device.ReadAsicRegister(address, &value);
    return value;
}

// Drives a GPIO high as an input would be pulled, and reads back its level.
uint8_t SenseGpio(CXuDevice& device, uint8_t bit, uint8_t* data) {
    const uint8_t oe = ReadOrZero(device, REG_GPIO_OE);
    *data = ReadOrZero(device, REG_GPIO_DATA);
    device.WriteAsicRegister(REG_GPIO_OE, static_cast<uint8_t>(oe & ~bit));
    device.WriteAsicRegister(REG_GPIO_DATA, static_cast<uint8_t>(*data | bit));
    return ReadOrZero(device, REG_GPIO_INPUT) & bit;
}

void ClearDataBit(CXuDevice& device, uint8_t data, uint8_t bit) {
    device.WriteAsicRegister(REG_GPIO_DATA, static_cast<uint8_t>(data & ~bit));
}

void ProbeRow15(CXuDevice& device) {
    const uint8_t t = ReadOrZero(device, REG_VARIANT_PROBE);
    device.WriteAsicRegister(REG_VARIANT_PROBE, static_cast<uint8_t>(t | 0x70));
    ReadOrZero(device, REG_VARIANT_PROBE);
}

void ProbeRow20(CXuDevice& device, uint8_t* record) {
    if (ReadOrZero(device, REG_CHIP_ID) == 0x89) {
        record[2] = '9';
        g_chipIndex = CHIP_ROW_749R;
        return;
    }
    uint8_t data = 0;
    if (!SenseGpio(device, 0x20, &data)) ClearDataBit(device, data, 0x20);
}

// Rows 23 and 25: the chip id is read with GPIO 12 released.
void ProbeRows23And25(CXuDevice& device, uint8_t* record, int row) {
    const uint8_t high = ReadOrZero(device, REG_GPIO_OE_HI);
    device.WriteAsicRegister(REG_GPIO_OE_HI, static_cast<uint8_t>(high & 0xEF));
    const uint8_t id = ReadOrZero(device, REG_CHIP_ID);
    device.WriteAsicRegister(REG_GPIO_OE_HI, high);
    if (row == CHIP_ROW_751R && id == 0x70) {
        record[2] = '0';
        g_chipIndex = CHIP_ROW_750R;
    } else if (row == CHIP_ROW_761R && id == 0x80) {
        record[2] = '0';
        g_chipIndex = CHIP_ROW_760R;
    }

    uint8_t data = 0;
    if (SenseGpio(device, 0x08, &data)) {
        ClearDataBit(device, data, 0x08);
        return;
    }
    if (row != CHIP_ROW_751R) return;

    uint8_t data2 = 0;
    if (!SenseGpio(device, 0x10, &data2) && g_chipIndex == CHIP_ROW_750R)
        ClearDataBit(device, data2, 0x10);
}

} // namespace

int CXuDevice::ReadRomVersionRecord(uint8_t* out) {
    for (uint16_t address : g_romVersionAddresses) {
        // Zeroed for every read, so a short reply cannot carry bytes of an earlier record.
        uint8_t scratch[8] = {};
        if (!ReadAsicMemory8(address, scratch)) continue;
        for (int row = 0; row < CHIP_TABLE_ROWS; ++row) {
            if (g_chipTable[row].versionAddress != address) continue;
            if (!RowMatches(g_chipTable[row], scratch)) continue;
            g_chipIndex = row;
            std::memcpy(out, scratch, sizeof scratch);
            return 1;
        }
    }
    return 0;
}

int CXuDevice::ReadRomVersion(uint8_t* out) {
    if (!ReadRomVersionRecord(out)) return 0;
    switch (g_chipIndex) {
    case CHIP_ROW_718R:
        ProbeRow15(*this);
        break;
    case CHIP_ROW_748R:
        ProbeRow20(*this, out);
        break;
    case CHIP_ROW_751R:
    case CHIP_ROW_761R:
        ProbeRows23And25(*this, out, g_chipIndex);
        break;
    default:
        break;
    }
    return 1;
}
