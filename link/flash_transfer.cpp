// Eight-byte transfers between the host and the camera's serial flash.
#include "link/xu_device.h"
#include "link/xu_request.h"

#include <cstring>

namespace {
constexpr uint8_t XU_FLASH_CTRL_READ = 0x88;
constexpr uint8_t XU_FLASH_CTRL_WRITE = 0x08;
// OR'd into the control byte to address the upper 64 KiB bank.
constexpr uint8_t XU_FLASH_CTRL_HIGH_BANK = 0x10;
constexpr int32_t FLASH_BANK_BOUNDARY = 0x10000;

uint8_t BankBits(bool high) { return high ? XU_FLASH_CTRL_HIGH_BANK : 0; }
} // namespace

// Each read takes two requests: a SET carrying the address bytes and control in an 11-byte
// payload, then a GET whose bytes 3-10 are the data. Either failure returns 0 before `out` is
// written.
int CXuDevice::ReadFlashBlock(uint8_t low, uint8_t high, uint8_t control, uint8_t* out) {
    ComPtr<IKsControl> ks = OpenXuControl(m_pFilter);
    if (!ks) return 0;
    uint8_t payload[11] = {low, high, control};
    if (SendXuRequest(ks.Get(), XU_SEL_FLASH, XU_FLAGS_SET, m_nodeId, payload, sizeof payload) !=
        S_OK)
        return 0;
    uint8_t reply[11] = {};
    if (SendXuRequest(ks.Get(), XU_SEL_FLASH, XU_FLAGS_GET, m_nodeId, reply, sizeof reply) != S_OK)
        return 0;
    std::memcpy(out, reply + 3, 8);
    return 1;
}

// The bank comes from m_bHighBank rather than from the address, and the arguments arrive high byte
// first but are passed on low first.
int CXuDevice::ReadFlash8(uint8_t high, uint8_t low, uint8_t* out) {
    return ReadFlashBlock(low, high, XU_FLASH_CTRL_READ | BankBits(m_bHighBank != 0), out);
}

int CXuDevice::WriteFlash8(uint8_t high, uint8_t low, const uint8_t* data) {
    ComPtr<IKsControl> ks = OpenXuControl(m_pFilter);
    if (!ks) return 0;
    // A write is a single SET with the data in bytes 3-10 and no read-back, so success means only
    // that the request was accepted.
    uint8_t payload[11] = {low, high, static_cast<uint8_t>(XU_FLASH_CTRL_WRITE |
                                                           BankBits(m_bHighBank != 0))};
    std::memcpy(payload + 3, data, 8);
    return SendXuRequest(ks.Get(), XU_SEL_FLASH, XU_FLAGS_SET, m_nodeId, payload,
                         sizeof payload) == S_OK
               ? 1
               : 0;
}

// E.g. 0x10208 sends low 0x08, high 0x02 and the high-bank bit.
int CXuDevice::ReadFlash8At(int32_t address, uint8_t* out) {
    // Only bits 0-15 travel in the address bytes; the bank bit stands for everything above.
    return ReadFlashBlock(static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                          XU_FLASH_CTRL_READ | BankBits(address >= FLASH_BANK_BOUNDARY), out);
}

// For example, length 43 reads 5 full blocks (40 bytes) and then one more block at address + 40,
// copying only its first 3 bytes. Length 0 returns 1 without sending any request. A failure
// returns 0 with the blocks before it already filled in.
int CXuDevice::ReadFlash(int32_t address, uint8_t* buffer, int32_t length) {
    const int32_t blocks = length / 8;
    const int32_t rest = length % 8;
    for (int32_t k = 0; k < blocks; ++k)
        if (!ReadFlash8At(address + 8 * k, buffer + 8 * k)) return 0;
    if (rest > 0) {
        uint8_t scratch[8];
        if (!ReadFlash8At(address + 8 * blocks, scratch)) return 0;
        std::memcpy(buffer + 8 * blocks, scratch, static_cast<size_t>(rest));
    }
    return 1;
}
