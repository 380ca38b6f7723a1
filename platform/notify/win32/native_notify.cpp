// Device-interface notifications from the platform. Windows headers only.
#include "platform/notify/win32/native_notify.h"

#include <windows.h>

#include <cstring>
#include <dbt.h>

// The adapter's broadcast layouts are these, byte for byte.
static_assert(sizeof(DEV_BROADCAST_HDR) == 12);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_classguid) == 12);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) == 28);
static_assert(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) == 32);
static_assert(offsetof(DEV_BROADCAST_VOLUME, dbcv_unitmask) == 12);
static_assert(offsetof(DEV_BROADCAST_VOLUME, dbcv_flags) == 16);
// Interface names written as wchar_t by the adapter read here as WCHAR units.
static_assert(sizeof(wchar_t) == sizeof(WCHAR));

namespace win32native {

// The filter names only the class. Zero-initialising it leaves the reserved field and the name
// empty, and its size is the full structure. A null window returns null without calling the
// platform.
void* RegisterInterfaceNotices(void* window, const uint8_t classGuid[16]) {
    if (!window) return nullptr;
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::memcpy(&filter.dbcc_classguid, classGuid, sizeof filter.dbcc_classguid);
    return RegisterDeviceNotificationW(static_cast<HWND>(window), &filter,
                                       DEVICE_NOTIFY_WINDOW_HANDLE);
}

// A null handle gives false without reaching the platform call.
bool UnregisterNotices(void* handle) {
    return handle && UnregisterDeviceNotification(static_cast<HDEVNOTIFY>(handle));
}

} // namespace win32native
