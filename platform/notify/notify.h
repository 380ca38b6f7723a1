// Device notifications: a window registers for the device interfaces of a class and receives
// their arrival and removal as WM_DEVICECHANGE, with a pointer to a broadcast header as the
// message's data. The back end that watches the devices calls Broadcast (platform/notify/sim:
// a call in tests and the simulator).
#pragma once
#include "platform/com.h"
#include "platform/ui/ui.h"

#include <string>
#include <vector>

struct HDEVNOTIFY__;
using HDEVNOTIFY = HDEVNOTIFY__*;

constexpr UINT DBT_DEVICEARRIVAL = 0x8000;
constexpr UINT DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr DWORD DBT_DEVTYP_VOLUME = 0x00000002;
constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 0x00000005;
constexpr DWORD DEVICE_NOTIFY_WINDOW_HANDLE = 0x00000000;

struct DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};

struct DEV_BROADCAST_DEVICEINTERFACE_W {
    DWORD dbcc_size;
    DWORD dbcc_devicetype;
    DWORD dbcc_reserved;
    GUID dbcc_classguid;
    wchar_t dbcc_name[1];
};

struct DEV_BROADCAST_VOLUME {
    DWORD dbcv_size;
    DWORD dbcv_devicetype;
    DWORD dbcv_reserved;
    DWORD dbcv_unitmask;
    WORD dbcv_flags;
};

// The USB device interface class.
inline constexpr GUID GUID_DEVINTERFACE_USB_DEVICE = {
    0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

// Registers `recipient` for the device interfaces that `filter` (a DEV_BROADCAST_DEVICEINTERFACE_W)
// names; null for a filter of another kind.
HDEVNOTIFY RegisterDeviceNotificationW(HWND recipient, const void* filter, DWORD flags);
BOOL UnregisterDeviceNotification(HDEVNOTIFY handle);

namespace notify {

// The interface filter of a registration that every back end serves (a window, a device
// interface filter of full size); null for any other.
inline const DEV_BROADCAST_DEVICEINTERFACE_W* InterfaceFilter(HWND recipient, const void* filter,
                                                              DWORD flags) {
    if (!recipient || !filter || flags != DEVICE_NOTIFY_WINDOW_HANDLE) return nullptr;
    const auto* header = static_cast<const DEV_BROADCAST_HDR*>(filter);
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        header->dbch_size < sizeof(DEV_BROADCAST_DEVICEINTERFACE_W))
        return nullptr;
    return static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(filter);
}

struct Registration {
    HWND recipient;
    GUID classGuid;
};

// Registrations in force, oldest first.
std::vector<Registration> Registrations();

// Sends WM_DEVICECHANGE with `event` and `data` to every window registered for the data's
// interface class (every registered window for other device types or no data) and returns when
// each was handled. A worker that is abandoned meanwhile stops waiting.
void Broadcast(UINT event, const DEV_BROADCAST_HDR* data);

// Broadcasts `event` for the device interface `name` of class `classGuid` (a
// DEV_BROADCAST_DEVICEINTERFACE_W with the name after its fixed part).
void BroadcastInterface(UINT event, const GUID& classGuid, const std::wstring& name);

// Tests: forgets every registration.
void ResetForTests();

} // namespace notify
