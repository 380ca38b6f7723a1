// The updater on real cameras, with the Linux back ends linked in and a dialog back end
// installed: removal notices come through libudev, and a user who may not open a camera's node,
// when no node that opens holds the camera, learns what access is missing instead of being told
// there is no camera.
#pragma once
#include "platform/notify/linux/removal_monitor.h"

#include <memory>
#include <string>

namespace program {

// The text shown when cameras are listed that this user may not open; empty when there are none.
std::wstring AccessProblemText();

// Runs the program (user-interface thread, back end and resources set): the access check (when a
// node cannot be opened, a camera search; without a camera, the access box and the end), then
// the application with device removals watched through libudev. Returns the program's exit code.
int RunOnLinux(const std::wstring& programPath);

// The same with the removals that `events` reports (tests pass a fake monitor).
int RunOnLinux(const std::wstring& programPath, std::unique_ptr<notify::udev::EventSource> events);

} // namespace program
