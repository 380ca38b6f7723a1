/*
 * Finds the camera by walking the system's video input devices: each device's friendly name and
 * path are read from its property bag, its filter is bound to the device object, and its
 * controller's chip id is read. The first device whose id is the accepted one is stored in
 * m_devices, and the flash size mode is chosen from the same chip id. IsCameraRemoved walks the
 * devices again and looks only at friendly names.
 */
#include "update/camera_discovery.h"

#include "link/asic_registers.h"
#include "link/xu_device.h"
#include "platform/devenum/devenum.h"

#include <algorithm>
#include <array>

namespace {

// Chip ids of the controllers that take a 64 KiB image; every other id takes 128 KiB.
constexpr std::array<uint8_t, 13> kChipIds64K = {0x15, 0x16, 0x22, 0x23, 0x25, 0x32, 0x33,
                                                 0x56, 0x70, 0x71, 0x76, 0x88, 0x90};

// Callers return any result other than S_OK as it is, so a device list that cannot be opened also
// gives a non-zero result.
HRESULT OpenVideoDevices(ComPtr<IEnumMoniker>* monikers) {
    ComPtr<ICreateDevEnum> devEnum;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ICreateDevEnum, devEnum.ReleaseAndGetVoidAddressOf());
    if (hr != S_OK) return hr;
    return devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory,
                                          monikers->ReleaseAndGetAddressOf(), 0);
}

// The property's text up to its first NUL; empty when it cannot be read.
std::wstring ReadProperty(IPropertyBag* bag, const wchar_t* name) {
    VARIANT value;
    VariantInit(&value);
    // Setting the type before Read asks the bag for the value as a string.
    value.vt = VT_BSTR;
    std::wstring text;
    if (bag->Read(name, &value, nullptr) == S_OK && value.vt == VT_BSTR && value.bstrVal)
        text = value.bstrVal;
    VariantClear(&value);
    return text;
}

ComPtr<IPropertyBag> BindPropertyBag(IMoniker* moniker) {
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                      bag.ReleaseAndGetVoidAddressOf())))
        bag.Reset();
    return bag;
}

} // namespace

int32_t CXuDevice::FindCamera() {
    ComPtr<IEnumMoniker> monikers;
    HRESULT hr = OpenVideoDevices(&monikers);
    if (hr != S_OK) return hr;

    // Cleared on every search, so a camera found by an earlier call does not stay listed once it
    // is gone.
    m_devices.clear();
    monikers->Reset();
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag = BindPropertyBag(moniker.Get());
        if (!bag) continue;
        const std::wstring friendlyName = ReadProperty(bag.Get(), L"FriendlyName");
        const std::wstring devicePath = ReadProperty(bag.Get(), L"DevicePath");

        ComPtr<IBaseFilter> filter;
        if (moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                  filter.ReleaseAndGetVoidAddressOf()) != S_OK)
            continue;
        // Detach hands the filter's reference to the device object, and its m_pFilter is what the
        // stored record keeps.
        BindFilter(filter.Detach());

        // The controller answers on node id 1 or 2 whatever node index the search reports.
        uint8_t chipId = 0;
        int32_t status = 1;
        // status starts at 1, so there is always at least one try. If reading with node 1 fails,
        // node 2 is tried. When FindXuNode reports nothing, the node id from before is kept.
        for (uint32_t attempt = 1; attempt <= 2 && status != 0; ++attempt) {
            if (FindXuNode()) m_nodeId = attempt;
            status = ReadAsicRegister(REG_CHIP_ID, &chipId);
        }
        if (status != 0 || chipId != CHIP_ID_ACCEPTED) continue;

        m_devices.push_back(DeviceInfo{friendlyName, devicePath, m_pFilter, m_nodeId});
        m_flashSizeMode = GetFlashSizeMode();
        // Only the first accepted camera is kept, so m_devices never holds more than one entry.
        break;
    }
    return m_devices.empty() ? 1 : 0;
}

// For example, chip id 0x32 is in the table and gives 64K. Any other id gives 128K, and so does a
// failed read.
FlashSizeMode CXuDevice::GetFlashSizeMode() {
    uint8_t chipId = 0;
    if (ReadAsicRegister(REG_CHIP_ID, &chipId) == 0 &&
        std::find(kChipIds64K.begin(), kChipIds64K.end(), chipId) != kChipIds64K.end())
        return FLASH_SIZE_64K;
    return FLASH_SIZE_128K;
}

int32_t IsCameraRemoved(const DeviceInfo& camera) {
    ComPtr<IEnumMoniker> monikers;
    HRESULT hr = OpenVideoDevices(&monikers);
    if (hr != S_OK) return hr;

    monikers->Reset();
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag = BindPropertyBag(moniker.Get());
        if (!bag) continue;
        // Only the name is compared, so any device with the same friendly name counts as the
        // camera still being attached.
        if (ReadProperty(bag.Get(), L"FriendlyName") == camera.friendlyName) return 0;
    }
    return 1;
}
