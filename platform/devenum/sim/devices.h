// The simulated list of video input devices behind the device enumerator.
//
// Tests and the demo plug devices in with AddDevice and pull them out with Unplug, also while
// the program runs: the user-interface thread may enumerate while a worker talks to a camera.
// A category enumerator works on the devices present when it was created, in the order they
// were added; binding a device that has since been unplugged fails.
//
//     auto camera = sim::Camera::Create();
//     devenum::sim::DeviceId id = devenum::sim::AddCamera(L"USB Camera", camera);
//     ...
//     devenum::sim::Unplug(id); // also unplugs the camera: its requests fail from now on
//
// Clear() (or a ScopedDevices) forgets every device and fault between tests.
#pragma once
#include "platform/devenum/devenum.h"
#include "sim/camera.h"

#include <memory>
#include <optional>
#include <string>

namespace devenum::sim {

struct DeviceSpec {
    // nullopt: the property cannot be read. Text may hold NUL characters.
    std::optional<std::wstring> friendlyName;
    std::optional<std::wstring> devicePath;
    // The camera behind the device's capture filter; none: a video device whose filter offers
    // neither a control nor a topology interface.
    std::shared_ptr<::sim::Camera> camera;
    HRESULT bindStorageStatus = S_OK; // result of binding the property bag
    HRESULT bindObjectStatus = S_OK;  // result of binding the capture filter
};

using DeviceId = int;

// The system device enumerator over this list (CoCreateInstance of this back end makes it).
HRESULT CreateSystemDeviceEnum(REFIID iid, void** object);

DeviceId AddDevice(DeviceSpec spec);
// A device with a camera, a friendly name and a device path made from the name.
DeviceId AddCamera(const std::wstring& friendlyName, std::shared_ptr<::sim::Camera> camera);
// Takes the device out of the list and unplugs its camera; false for an unknown id.
bool Unplug(DeviceId id);
// Forgets every device and fault; cameras are left as they are.
void Clear();
// The number of devices plugged in.
int DeviceCount();

// Faults of the enumerators: the status of CreateClassEnumerator (S_OK: normal), and the
// status that Next returns from its n-th call (counted from 0 over one enumerator) on.
void FailCategory(HRESULT status);
void FailNextFrom(int call, HRESULT status);

// Clears the list when the scope begins and when it ends.
class ScopedDevices {
public:
    ScopedDevices() { Clear(); }
    ~ScopedDevices() { Clear(); }
    ScopedDevices(const ScopedDevices&) = delete;
    ScopedDevices& operator=(const ScopedDevices&) = delete;
};

} // namespace devenum::sim
