/*
 * Sends the events a test pulls a device with: USB interface arrival and removal under the USB
 * class, and a bare volume removal.
 */
#include "platform/notify/sim/device_events.h"

namespace notify::sim {

void RemoveUsbDevice(const std::wstring& interfaceName) {
    BroadcastInterface(DBT_DEVICEREMOVECOMPLETE, GUID_DEVINTERFACE_USB_DEVICE, interfaceName);
}

void ArriveUsbDevice(const std::wstring& interfaceName) {
    BroadcastInterface(DBT_DEVICEARRIVAL, GUID_DEVINTERFACE_USB_DEVICE, interfaceName);
}

void RemoveVolume() {
    DEV_BROADCAST_VOLUME volume{sizeof(DEV_BROADCAST_VOLUME), DBT_DEVTYP_VOLUME, 0, 0x4, 0};
    Broadcast(DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<const DEV_BROADCAST_HDR*>(&volume));
}

} // namespace notify::sim
