// Restarting the camera controller after an update, in the way its model needs.
#include "link/asic_registers.h"
#include "link/chip_table.h"
#include "link/xu_device.h"
#include "platform/rt/clock.h"

namespace {
constexpr int CHIP_ROW_703R = 0;
constexpr int CHIP_ROW_704R = 1;
constexpr int CHIP_ROW_721R = 31;
constexpr int CHIP_ROW_728R = 32;
constexpr DWORD RESTART_PAUSE_MS = 1000;
} // namespace

void CXuDevice::RestartController() {
    switch (g_chipIndex) {
    case CHIP_ROW_703R:
    case CHIP_ROW_704R:
        return; // these restart by themselves
    case CHIP_ROW_721R:
    case CHIP_ROW_728R: {
        uint8_t value = 0;
        if (ReadAsicRegister(REG_RESTART, &value) != 0) return;
        WriteAsicRegister(REG_RESTART, static_cast<uint8_t>(value & ~0x01));
        Sleep(RESTART_PAUSE_MS);
        return;
    }
    default:
        WriteAsicRegister(REG_RESTART, 0);
        return;
    }
}
