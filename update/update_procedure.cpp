// Rewriting the camera's whole serial flash from the held image, with progress.
#include "link/asic_registers.h"
#include "link/xu_device.h"
#include "platform/rt/clock.h"
#include "platform/ui/ui.h"
#include "update/warning.h"

#include <cstring>

namespace {

constexpr int32_t FLASH_BLOCK = 8;
constexpr int32_t SAMPLE_STRIDE = 0x400;
constexpr int32_t FLASH_BANK_BOUNDARY = 0x10000;
constexpr int PROGRESS_MAX = 1000;
constexpr DWORD ERASE_PAUSE_MS = 1000;

uint8_t HighByte(int32_t offset) {
    return static_cast<uint8_t>(offset >> 8);
}
uint8_t LowByte(int32_t offset) {
    return static_cast<uint8_t>(offset);
}

// One sample of the blank check or the verify. The bank flag, cleared before the pass, is set
// once the pass reaches the upper bank; a read that fails leaves the sample erased.
void ReadSample(CXuDevice& device, int32_t offset, uint8_t* sample) {
    std::memset(sample, 0xFF, FLASH_BLOCK);
    if (offset == FLASH_BANK_BOUNDARY) device.m_bHighBank = TRUE;
    device.ReadFlash8(HighByte(offset), LowByte(offset), sample);
}

} // namespace

int CXuDevice::UpdateFirmware(CWnd* progress, CWnd* status) {
    // The image bytes are read below, so a loaded flag without a buffer is no image.
    if (!m_pFirmware) return 0;
    const HWND progressWnd = progress ? progress->GetSafeHwnd() : nullptr;

    RomVersionRecord record = {};
    if (!ReadRomVersion(record)) {
        ShowWarning(progressWnd, L"read ROM version fail");
        return 0;
    }

    // GPIO preset by image size; nothing here is checked, and a failed read counts as 0.
    auto readOrZero = [this](uint16_t address) {
        uint8_t value = 0;
        ReadAsicRegister(address, &value);
        return value;
    };
    if (m_flashSizeMode == FLASH_SIZE_UNKNOWN || m_flashSizeMode == FLASH_SIZE_64K) {
        WriteAsicRegister(REG_GPIO_DATA, static_cast<uint8_t>(readOrZero(REG_GPIO_DATA) | 0x1F));
        WriteAsicRegister(REG_GPIO_OE, static_cast<uint8_t>(readOrZero(REG_GPIO_OE) | 0x1F));
    } else if (m_flashSizeMode == FLASH_SIZE_128K) {
        readOrZero(REG_GPIO_DATA);
        WriteAsicRegister(REG_GPIO_DATA, 0xFF);
        readOrZero(REG_GPIO_DATA);
        readOrZero(REG_GPIO_OE);
        WriteAsicRegister(REG_GPIO_OE, 0xFF);
    }

    if (!TurnOffWriteProtection()) {
        ShowWarning(progressWnd, L"Turn off flash write protection failed");
        return 0;
    }

    EraseFlash();
    Sleep(ERASE_PAUSE_MS);

    // Blank check on the first block of every 1 KiB but the last; only bytes 0 and 5 count.
    m_bHighBank = FALSE;
    for (int32_t a = 0; a < m_firmwareSize - SAMPLE_STRIDE; a += SAMPLE_STRIDE) {
        uint8_t sample[FLASH_BLOCK];
        ReadSample(*this, a, sample);
        if (sample[0] != 0xFF && sample[5] != 0xFF) {
            ShowWarning(progressWnd, L"Erase flash fail");
            return 0;
        }
    }

    if (status) status->SetWindowText(L"Applying update...");
    SendMessageW(progressWnd, PBM_SETRANGE, 0, MAKELPARAM(0, PROGRESS_MAX));
    SendMessageW(progressWnd, PBM_SETPOS, 0, 0);
    if (progress) progress->ShowWindow(SW_SHOWNORMAL);

    // Every block, the last one included; a write the camera refuses ends the update.
    m_bHighBank = FALSE;
    for (int32_t i = 0; i <= m_firmwareSize - FLASH_BLOCK; i += FLASH_BLOCK) {
        SendMessageW(progressWnd, PBM_SETPOS,
                     static_cast<WPARAM>(i * PROGRESS_MAX / m_firmwareSize), 0);
        if (i == FLASH_BANK_BOUNDARY) m_bHighBank = TRUE;
        if (!WriteFlash8(HighByte(i), LowByte(i), m_pFirmware.get() + i)) return 0;
    }

    m_bHighBank = FALSE;
    for (int32_t a = 0; a < m_firmwareSize - SAMPLE_STRIDE; a += SAMPLE_STRIDE) {
        uint8_t sample[FLASH_BLOCK];
        ReadSample(*this, a, sample);
        if (std::memcmp(sample, m_pFirmware.get() + a, FLASH_BLOCK) != 0) return 0;
    }

    m_bHighBank = FALSE;
    return 1;
}
