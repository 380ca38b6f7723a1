// Finding the camera among the video input devices, and telling whether it is still attached.
// FindCamera and GetFlashSizeMode are methods of the device object (link/xu_device.h).
#pragma once
#include "link/device_info.h"

#include <cstdint>

// 0 while a video input device with the camera's friendly name is present; non-zero when none
// is, or when the devices cannot be enumerated.
int32_t IsCameraRemoved(const DeviceInfo& camera);
