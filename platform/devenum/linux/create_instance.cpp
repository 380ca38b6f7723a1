// In a file of its own: a test program that links two back ends puts its own in its place.
#include "platform/devenum/linux/video_devices.h"
#include "platform/standin/apartment.h"

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsComInitializedOnThisThread()) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!(clsid == CLSID_SystemDeviceEnum) || (context & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    return devenum::v4l2::CreateSystemDeviceEnum(iid, object);
}
