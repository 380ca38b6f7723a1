#include "platform/notify/sim/device_events.h"

#include <memory>

namespace notify::sim {
namespace {

void SendInterfaceEvent(UINT event, const std::wstring& name) {
    // The broadcast carries the interface's name after its fixed part.
    const size_t bytes = sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + name.size() * sizeof(wchar_t);
    auto storage = std::make_unique<std::byte[]>(bytes);
    auto* item = new (storage.get()) DEV_BROADCAST_DEVICEINTERFACE_W{};
    item->dbcc_size = static_cast<DWORD>(bytes);
    item->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    item->dbcc_classguid = GUID_DEVINTERFACE_USB_DEVICE;
    wchar_t* text = item->dbcc_name;
    for (size_t i = 0; i < name.size(); ++i) text[i] = name[i];
    text[name.size()] = L'\0';
    Broadcast(event, reinterpret_cast<const DEV_BROADCAST_HDR*>(item));
}

} // namespace

void RemoveUsbDevice(const std::wstring& interfaceName) {
    SendInterfaceEvent(DBT_DEVICEREMOVECOMPLETE, interfaceName);
}

void ArriveUsbDevice(const std::wstring& interfaceName) {
    SendInterfaceEvent(DBT_DEVICEARRIVAL, interfaceName);
}

void RemoveVolume() {
    DEV_BROADCAST_VOLUME volume{sizeof(DEV_BROADCAST_VOLUME), DBT_DEVTYP_VOLUME, 0, 0x4, 0};
    Broadcast(DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<const DEV_BROADCAST_HDR*>(&volume));
}

} // namespace notify::sim
