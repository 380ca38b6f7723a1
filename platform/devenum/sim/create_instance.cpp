// In a file of its own: a test program that links two back ends puts its own in its place.
#include "platform/devenum/back_end_parts.h"
#include "platform/devenum/sim/devices.h"
#include "platform/standin/apartment.h"

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) {
    const HRESULT hr =
        devenum::CheckCreateRequest(clsid, outer, context, object, IsComInitializedOnThisThread());
    if (FAILED(hr)) return hr;
    return devenum::sim::CreateSystemDeviceEnum(iid, object);
}
