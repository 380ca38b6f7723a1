// The single device object through which all camera access goes, and the state the update
// procedures share: bound filter, extension-unit node, flash bank, held image, flash-size mode
// and the found cameras.
#pragma once
#include "link/device_info.h"
#include "platform/ks/ks.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CWnd;

enum FlashSizeMode : int32_t {
    FLASH_SIZE_UNKNOWN = -1,
    FLASH_SIZE_64K = 0,
    FLASH_SIZE_128K = 1,
};

// The controller's 8-byte ROM version record, as its memory holds it.
using RomVersionRecord = uint8_t[8];

struct FlashLayout {
    uint32_t parameterBase = 0;
    uint32_t secondBase = 0;
    uint32_t thirdBase = 0;
};

using FlashKind = uint8_t;

class CXuDevice {
public:
    CXuDevice() = default;
    ~CXuDevice();
    CXuDevice(const CXuDevice&) = delete;
    CXuDevice& operator=(const CXuDevice&) = delete;

    // Extension-unit requests.
    int32_t ReadAsicRegister(uint16_t address, uint8_t* value);
    int32_t WriteAsicRegister(uint16_t address, uint8_t value);
    int ReadAsicMemory8(uint16_t address, uint8_t* out);
    int FindXuNode();

    // Eight-byte flash transfers.
    int ReadFlash8(uint8_t high, uint8_t low, uint8_t* out);
    int WriteFlash8(uint8_t high, uint8_t low, const uint8_t* data);
    int ReadFlash8At(int32_t address, uint8_t* out);
    int ReadFlash(int32_t address, uint8_t* buffer, int32_t length);

    // Controller identification.
    int ReadRomVersionRecord(uint8_t* out);
    int ReadRomVersion(uint8_t* out);

    // Serial flash control.
    int WaitSpiTransfer();
    int ReadFlashId(uint8_t opcode, uint8_t dummyCount, uint8_t idMode);
    FlashKind IdentifyFlash();
    int EraseFlash();
    int WaitFlashIdle();

    // Write-protection removal.
    int TurnOffWriteProtection();
    int ClearFlashProtection(uint8_t wpConfig);

    // Flash layout and firmware version string.
    int GetFlashLayout(FlashLayout* layout);
    int ReadFirmwareVersion(char* text);

    // Camera discovery.
    int32_t FindCamera();
    FlashSizeMode GetFlashSizeMode();

    // Firmware image file.
    int LoadFirmwareFile(const std::wstring& path);

    // Update procedure and controller restart.
    int UpdateFirmware(CWnd* progress, CWnd* status);
    void RestartController();

    // Replaces the bound filter, taking over the caller's reference.
    void BindFilter(IBaseFilter* filter);

    IBaseFilter* m_pFilter = nullptr; // one reference held
    uint32_t m_nodeId = 0;
    BOOL m_bHighBank = FALSE;
    BOOL m_bFirmwareLoaded = FALSE;
    int32_t m_firmwareSize = 0;
    std::unique_ptr<uint8_t[]> m_pFirmware;
    int32_t m_flashSizeMode = FLASH_SIZE_UNKNOWN;
    std::vector<DeviceInfo> m_devices;

private:
    // One flash read (set, then get) at the given address bytes and control byte.
    int ReadFlashBlock(uint8_t low, uint8_t high, uint8_t control, uint8_t* out);

    // Byte-level SPI steps; each returns 1 when every access it made succeeded. Tested steps
    // stop at the first failed access or wait; untested ones make every access regardless.
    enum class SpiSteps { Untested, Tested };
    int SpiSelect();
    int SpiDeselect();
    int SpiSend(uint8_t byte, SpiSteps steps);
    int SpiReceive(uint8_t* byte, SpiSteps steps);
};

// Creates the single device object on first use; never destroyed.
class CXuDeviceHolder {
public:
    CXuDevice* GetInstance();
    CXuDevice* m_pDevice = nullptr;
};

extern CXuDeviceHolder* g_pXuHolder;

// How every caller obtains the device object: creates the holder when there is none yet.
CXuDevice* ObtainXuDevice();

// Tests only: drops the holder and the device object so the next run starts afresh.
void ResetXuDeviceForTests();
