// The update procedure without the dialog, on the first camera the device list offers: the
// program only ever writes 64 KiB, since the one controller it accepts is a 64 KiB model, so a
// 128 KiB update is run here on the device object, as the program's worker runs it. Prints
// "result: updated", "result: failed" or "result: no camera" / "result: no image". Test tooling
// only: it skips the version gate and forces the image size.
#pragma once
#include "link/xu_device.h"

#include <cstdio>
#include <string>

namespace e2e {

// 0 when the camera was updated.
int RunUpdateProcedure(FlashSizeMode mode, const std::wstring& imagePath, std::FILE* out);

} // namespace e2e
