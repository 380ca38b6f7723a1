// What the enumeration back ends share: the checks before the system device enumerator is
// created, handing a new object out by interface, and a property's text as a VARIANT.
#pragma once
#include "platform/devenum/devenum.h"

#include <string>

namespace devenum {

// The checks of CoCreateInstance on the back ends whose apartments are the stand-in's: S_OK when
// the enumerator may be created, else the failure to return (with *object cleared).
HRESULT CheckCreateRequest(REFCLSID clsid, IUnknown* outer, DWORD context, void** object,
                           bool apartmentReady);

// Asks a new object for `iid` and drops the creator's reference: the object lives on only in
// `object`, if at all.
HRESULT HandOut(IUnknown* created, REFIID iid, void** object);

// A copy of `text` as a BSTR in `value`: S_OK, or E_OUTOFMEMORY. Inline so that the allocator
// is asked for by the back end's own object, which the linker sees before the allocator's.
inline HRESULT ToVariant(const std::wstring& text, VARIANT* value) {
    BSTR copy = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!copy) return E_OUTOFMEMORY;
    value->vt = VT_BSTR;
    value->bstrVal = copy;
    return S_OK;
}

} // namespace devenum
