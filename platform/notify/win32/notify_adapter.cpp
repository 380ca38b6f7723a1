// Registration for device notifications with the platform, on the real window that shows the
// dialog (ui::win32::NativeWindowOf). The platform then sends WM_DEVICECHANGE there, and the
// dialog back end hands it to the dialog with the platform's broadcast as its data.
#include "platform/notify/notify.h"
#include "platform/notify/win32/native_notify.h"
#include "platform/ui/win32/win32_backend.h"

#include <cstddef>
#include <cstring>

// The platform's broadcast layouts, byte for byte (native_notify.cpp checks its side).
static_assert(sizeof(DEV_BROADCAST_HDR) == 12);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_classguid) == 12);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) == 28);
static_assert(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) == 32);
static_assert(offsetof(DEV_BROADCAST_VOLUME, dbcv_unitmask) == 12);
static_assert(offsetof(DEV_BROADCAST_VOLUME, dbcv_flags) == 16);

HDEVNOTIFY RegisterDeviceNotificationW(HWND recipient, const void* filter, DWORD flags) {
    const auto* item = notify::InterfaceFilter(recipient, filter, flags);
    if (!item) return nullptr;
    uint8_t guid[16];
    std::memcpy(guid, &item->dbcc_classguid, sizeof guid);
    void* window = ui::win32::NativeWindowOf(recipient);
    return static_cast<HDEVNOTIFY>(win32native::RegisterInterfaceNotices(window, guid));
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY handle) {
    return win32native::UnregisterNotices(handle) ? TRUE : FALSE;
}
