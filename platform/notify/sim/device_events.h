// Device events in tests and the simulator: what the platform would report when a USB device
// goes or comes. Each call returns when every registered window has handled the event (a
// worker that is abandoned meanwhile stops waiting), so a test can pull a device out from
// inside a camera request or a pause and know the removal was handled.
#pragma once
#include "platform/notify/notify.h"

#include <string>

namespace notify::sim {

// A USB device interface went away.
void RemoveUsbDevice(const std::wstring& interfaceName);
// A USB device interface arrived.
void ArriveUsbDevice(const std::wstring& interfaceName);
// A device of another type (a volume) went away.
void RemoveVolume();

} // namespace notify::sim
