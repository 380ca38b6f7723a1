// This test program links the simulated and the Linux device enumerators; CoCreateInstance
// makes the one chosen here (the Linux one by default).
#pragma once

namespace uvc_test {

void UseSimulatedDevices(bool simulated);

class ScopedSimulatedDevices {
public:
    ScopedSimulatedDevices() { UseSimulatedDevices(true); }
    ~ScopedSimulatedDevices() { UseSimulatedDevices(false); }
    ScopedSimulatedDevices(const ScopedSimulatedDevices&) = delete;
    ScopedSimulatedDevices& operator=(const ScopedSimulatedDevices&) = delete;
};

} // namespace uvc_test
