#include "backend_switch.h"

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
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsComInitializedOnThisThread()) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!(clsid == CLSID_SystemDeviceEnum) || (context & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    return uvc_test::g_simulated.load() ? devenum::sim::CreateSystemDeviceEnum(iid, object)
                                        : devenum::v4l2::CreateSystemDeviceEnum(iid, object);
}
