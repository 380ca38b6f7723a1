// Lifts the serial flash's write protection: drives the write-protect pin as the flash's own
// configuration byte says, then clears the flash's status register.
#include "link/asic_registers.h"
#include "link/chip_table.h"
#include "link/serial_flash.h"
#include "platform/ui/ui.h"

namespace {

// The modes leave the pin alone, drive it low, or drive it high.
enum WpPinMode : uint8_t { WP_PIN_NONE = 0, WP_PIN_LOW = 1, WP_PIN_HIGH = 2 };

// Models with steps of their own.
constexpr int CHIP_ROW_FIRST_OWN_STEPS = 30;
// Rows 30 to 33 never take the extended decoding. Row 31 never drives the pin, and row 32 rewrites
// the GPIO registers whole.
constexpr int CHIP_ROW_LAST_OWN_STEPS = 33;
constexpr int CHIP_ROW_NO_WP_DRIVE = 31;
constexpr int CHIP_ROW_WHOLE_GPIO = 32;

// This is the bit of GPIO 2 in the GPIO output-enable and data registers.
constexpr uint8_t GPIO2 = 0x04;

// The configuration byte lives at an address chosen by chip id. Any id not listed reads at 0x8034.
uint16_t WpConfigAddress(uint8_t chipId) {
    switch (chipId) {
    case 0x16:
        return 0x5834;
    case 0x32:
    case 0x76:
        return 0xC034;
    case 0x33:
        return 0x000F;
    case 0x75:
        return 0xB034;
    default:
        return 0x8034;
    }
}

// mask holds the single pin bit. extended selects the other pad values and the two-way mode
// decode.
struct WpDecoded {
    uint8_t mask;
    WpPinMode mode;
    bool extended;
};

// Example: 0x5A has bits 6-4 equal to 5, giving mask 0x20. Bits 3-2 are 10b, so it is extended
// outside rows 30-33, and code 2 gives LOW. On row 31 the same byte is not extended, so code 2
// gives HIGH. A byte of 0 gives mask 0x01 and no drive.
WpDecoded DecodeWpConfig(uint8_t wpConfig, int row) {
    WpDecoded d{};
    d.mask = static_cast<uint8_t>(1u << ((wpConfig >> 4) & 0x07));
    const bool ownSteps = row >= CHIP_ROW_FIRST_OWN_STEPS && row <= CHIP_ROW_LAST_OWN_STEPS;
    d.extended = !ownSteps && (wpConfig & 0x0C) == 0x08;
    const uint8_t code = wpConfig & 0x03;
    if (d.extended)
        d.mode = code == 2 ? WP_PIN_LOW : WP_PIN_HIGH;
    else
        d.mode = code == 0 ? WP_PIN_NONE : code == 1 ? WP_PIN_LOW : WP_PIN_HIGH;
    return d;
}

// Untested read-modify-write: a failed read writes back the bits alone.
void SetBitsUntested(CXuDevice& device, uint16_t address, uint8_t bits) {
    uint8_t value = 0;
    device.ReadAsicRegister(address, &value);
    device.WriteAsicRegister(address, static_cast<uint8_t>(value | bits));
}

// This is true only when the register call returned 0.
bool Write(CXuDevice& device, uint16_t address, uint8_t value) {
    return device.WriteAsicRegister(address, value) == 0;
}

bool Read(CXuDevice& device, uint16_t address, uint8_t* value) {
    return device.ReadAsicRegister(address, value) == 0;
}

// Every access is tested, and the first failure returns false before later writes. The reads of
// 05F3 and 05F5 discard their values, yet they must still succeed. 05F5 gets 0x03 when extended,
// 0xAF for the SST kind, and 0x02 otherwise.
bool SetUpPads(CXuDevice& device, bool extended, FlashKind kind) {
    uint8_t unused = 0;
    if (!Read(device, REG_PAD_05F3, &unused)) return false;
    if (!Write(device, REG_PAD_05F3, extended ? 0x04 : 0x06)) return false;
    if (!Write(device, REG_PAD_05F8, 0x12)) return false;
    if (!Write(device, REG_PAD_05F9, 0x12)) return false;
    if (!Write(device, REG_PAD_05FA, 0xED)) return false;
    if (!Write(device, REG_PAD_05FB, 0xED)) return false;
    if (!Read(device, REG_PAD_05F5, &unused)) return false;
    const uint8_t pad = extended ? 0x03 : kind == FLASH_KIND_SST ? 0xAF : 0x02;
    return Write(device, REG_PAD_05F5, pad);
}

// Row 32 owns GPIO 0-7 outright; none of its writes is tested.
void DriveWpWholeRegister(CXuDevice& device, const WpDecoded& wp) {
    // The output enable is set to the mask alone, so every other bit in it is cleared. The data
    // becomes the complement of the mask for LOW and the mask for HIGH.
    if (wp.mode != WP_PIN_NONE) {
        device.WriteAsicRegister(REG_GPIO_OE, wp.mask);
        device.WriteAsicRegister(REG_GPIO_DATA,
                                 wp.mode == WP_PIN_LOW ? static_cast<uint8_t>(~wp.mask) : wp.mask);
    }
    SetBitsUntested(device, REG_GPIO_DATA, GPIO2);
    SetBitsUntested(device, REG_GPIO_OE, GPIO2);
    SetBitsUntested(device, REG_AUX_17C1, 0x01);
    SetBitsUntested(device, REG_AUX_17C2, 0x01);
}

// This is a read-modify-write that keeps the other pins. The mask bit is set in the output enable,
// then cleared in the data for LOW or set for HIGH. The first failed access returns false.
bool DriveWpPin(CXuDevice& device, const WpDecoded& wp) {
    uint8_t oe = 0;
    uint8_t data = 0;
    if (!Read(device, REG_GPIO_OE, &oe)) return false;
    if (!Read(device, REG_GPIO_DATA, &data)) return false;
    if (!Write(device, REG_GPIO_OE, static_cast<uint8_t>(oe | wp.mask))) return false;
    const uint8_t level =
        wp.mode == WP_PIN_LOW ? static_cast<uint8_t>(data & ~wp.mask) : data | wp.mask;
    return Write(device, REG_GPIO_DATA, level);
}

} // namespace

// A failed chip-id read, or an id of 0, shows a box and returns 0. The configuration byte is byte
// 0 of the 8-byte flash block at the id's address.
int CXuDevice::TurnOffWriteProtection() {
    uint8_t chipId = 0;
    if (ReadAsicRegister(REG_CHIP_ID, &chipId) != 0 || chipId == 0) {
        AfxMessageBox(L"get chip id failed!", MB_OK, 0);
        return 0;
    }
    uint8_t block[8] = {};
    uint8_t wpConfig = 0;
    // An unreadable configuration counts as 0: no pin drive, the status register still cleared.
    if (ReadFlash8At(WpConfigAddress(chipId), block)) wpConfig = block[0];
    return ClearFlashProtection(wpConfig);
}

// The order is: identify the flash, decode, set up the pads only when the chip row asks, drive the
// pin, then WREN, idle, EWSR for SST, WRSR 0, idle, and disable SPI. Any failure returns 0 at once
// and skips every later step, including the final disable.
int CXuDevice::ClearFlashProtection(uint8_t wpConfig) {
    constexpr SpiSteps tested = SpiSteps::Tested;
    const FlashKind kind = IdentifyFlash();
    const int row = g_chipIndex;
    const WpDecoded wp = DecodeWpConfig(wpConfig, row);

    if (CurrentChipRow().padSetup && !SetUpPads(*this, wp.extended, kind)) return 0;

    // Row 32 runs its sequence even in mode NONE, because it also raises GPIO 2 and the two aux
    // bits. Other rows except 31 drive only a LOW or HIGH pin.
    if (row == CHIP_ROW_WHOLE_GPIO) {
        DriveWpWholeRegister(*this, wp);
    } else if (row != CHIP_ROW_NO_WP_DRIVE && wp.mode != WP_PIN_NONE) {
        if (!DriveWpPin(*this, wp)) return 0;
    }

    if (WriteAsicRegister(REG_SPI_ENABLE, 1) != 0) return 0;
    if (!SpiSelect() || !SpiSend(FLASH_CMD_WREN, tested) || !SpiDeselect()) return 0;
    if (!WaitFlashIdle()) return 0;
    if (kind == FLASH_KIND_SST) {
        if (!SpiSelect() || !SpiSend(FLASH_CMD_EWSR, tested) || !SpiDeselect()) return 0;
    }
    if (!SpiSelect() || !SpiSend(FLASH_CMD_WRSR, tested) || !SpiSend(0x00, tested) ||
        !SpiDeselect())
        return 0;
    if (!WaitFlashIdle()) return 0;
    if (WriteAsicRegister(REG_SPI_ENABLE, 0) != 0) return 0;

    // Row 32 is left out here because DriveWpWholeRegister already raised GPIO 2 for it.
    if (row == 30 || row == 31 || row == 33) {
        // These models want GPIO 2 high once the flash is unlocked.
        SetBitsUntested(*this, REG_GPIO_DATA, GPIO2);
        SetBitsUntested(*this, REG_GPIO_OE, GPIO2);
    }
    return 1;
}
