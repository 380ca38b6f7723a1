// The seam between the device-notification adapter (notify_adapter.cpp, our port's headers) and
// its Windows file (native_notify.cpp, the platform's headers): plain values only. The
// notifications arrive as WM_DEVICECHANGE at the dialog's real window, whose back end hands them
// to the dialog (platform/ui/win32); their layouts are the same bytes on both sides.
#pragma once
#include <cstdint>

namespace win32native {

// Registers the real window `window` for the device interfaces of the class `classGuid` (16
// bytes); null when the platform refused.
void* RegisterInterfaceNotices(void* window, const uint8_t classGuid[16]);
bool UnregisterNotices(void* handle);

} // namespace win32native
