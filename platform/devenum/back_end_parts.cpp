/*
 * Gives the enumeration back ends CoCreateInstance's checks and the hand-out of a new object by
 * interface.
 */
#include "platform/devenum/back_end_parts.h"

namespace devenum {

HRESULT CheckCreateRequest(REFCLSID clsid, IUnknown* outer, DWORD context, void** object,
                           bool apartmentReady) {
    // The out-pointer is checked and cleared before any other failure.
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!apartmentReady) return CO_E_NOTINITIALIZED;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!(clsid == CLSID_SystemDeviceEnum) || (context & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    return S_OK;
}

// A ComObject starts with one reference, so when the query fails this Release deletes it.
HRESULT HandOut(IUnknown* created, REFIID iid, void** object) {
    const HRESULT hr = created->QueryInterface(iid, object);
    created->Release();
    return hr;
}

} // namespace devenum
