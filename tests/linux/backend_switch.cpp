/*
 * Chooses which device enumerator CoCreateInstance creates. An atomic flag, set through
 * UseSimulatedDevices, selects the simulated back end or the V4L2 one once the shared request
 * checks pass.
 */
#include "backend_switch.h"

#include "platform/devenum/back_end_parts.h"
#include "platform/devenum/linux/video_devices.h"
#include "platform/devenum/sim/devices.h"
#include "platform/standin/apartment.h"

#include <atomic>

namespace uvc_test {
namespace {
std::atomic<bool> g_simulated{false};
} // namespace

void UseSimulatedDevices(bool simulated) {
    g_simulated.store(simulated);
}

} // namespace uvc_test

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) {
    const HRESULT hr =
        devenum::CheckCreateRequest(clsid, outer, context, object, IsComInitializedOnThisThread());
    // A request that fails the shared checks returns that error before either back end is asked.
    if (FAILED(hr)) return hr;
    return uvc_test::g_simulated.load() ? devenum::sim::CreateSystemDeviceEnum(iid, object)
                                        : devenum::v4l2::CreateSystemDeviceEnum(iid, object);
}
