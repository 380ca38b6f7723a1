// DirectShow's device enumeration through the platform's own interfaces. Windows headers only.
#include "platform/devenum/win32/native_devenum.h"

#include <windows.h>

#include <dshow.h>
#include <objbase.h>
#include <oleauto.h>

namespace win32native {
namespace {

// Works only on an Object that was stored from a T* through IUnknown*, as EnumerateVideoInputs,
// NextMoniker and BindFilter store them.
template <class T> T* As(Object object) {
    return static_cast<T*>(static_cast<IUnknown*>(object));
}

} // namespace

int32_t ComInitialize(uint32_t flags) {
    return CoInitializeEx(nullptr, flags);
}

// The enumerator is created only to learn the status and is released at once.
int32_t ProbeDeviceEnumerator() {
    ICreateDevEnum* devEnum = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum));
    if (devEnum) devEnum->Release();
    return hr;
}

int32_t EnumerateVideoInputs(Object* enumerator) {
    *enumerator = nullptr;
    ICreateDevEnum* devEnum = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum));
    if (FAILED(hr)) return hr;
    IEnumMoniker* monikers = nullptr;
    hr = devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0);
    // Under COM reference rules the class enumerator holds its own reference, so the device
    // enumerator can be released here.
    devEnum->Release();
    // The enumerator is given out only on S_OK. S_FALSE leaves it null.
    if (hr == S_OK && monikers) *enumerator = static_cast<IUnknown*>(monikers);
    return hr;
}

int32_t NextMoniker(Object enumerator, Object* moniker) {
    *moniker = nullptr;
    if (!enumerator) return E_POINTER;
    IMoniker* next = nullptr;
    // Passing a null fetched pointer is allowed here because exactly one moniker is asked for.
    const HRESULT hr = As<IEnumMoniker>(enumerator)->Next(1, &next, nullptr);
    if (hr == S_OK && next) *moniker = static_cast<IUnknown*>(next);
    return hr;
}

int32_t ResetEnumerator(Object enumerator) {
    if (!enumerator) return E_POINTER;
    return As<IEnumMoniker>(enumerator)->Reset();
}

// A property bag is bound for each read and released after it.
int32_t ReadDeviceString(Object moniker, const wchar_t* name, std::wstring* value) {
    if (!moniker || !name || !value) return E_POINTER;
    IPropertyBag* bag = nullptr;
    HRESULT hr = As<IMoniker>(moniker)->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                                      reinterpret_cast<void**>(&bag));
    if (FAILED(hr)) return hr;
    VARIANT variant;
    VariantInit(&variant);
    hr = bag->Read(name, &variant, nullptr);
    if (SUCCEEDED(hr)) {
        // The copy is made by SysStringLen rather than by a terminating NUL, so embedded NUL
        // characters are kept. A value that is not a BSTR turns a successful read into E_FAIL.
        if (variant.vt == VT_BSTR && variant.bstrVal)
            value->assign(variant.bstrVal, SysStringLen(variant.bstrVal));
        else
            hr = E_FAIL;
    }
    // Clears the variant on every path, freeing the BSTR that Read allocated.
    VariantClear(&variant);
    bag->Release();
    return hr;
}

int32_t BindFilter(Object moniker, Object* filter) {
    *filter = nullptr;
    if (!moniker) return E_POINTER;
    IBaseFilter* found = nullptr;
    const HRESULT hr = As<IMoniker>(moniker)->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                                           reinterpret_cast<void**>(&found));
    // The filter is stored only when binding succeeded and returned a non-null object.
    if (SUCCEEDED(hr) && found) *filter = static_cast<IUnknown*>(found);
    return hr;
}

// These forward straight to the platform's BSTR functions.
wchar_t* AllocString(const wchar_t* text, uint32_t length) {
    return SysAllocStringLen(text, length);
}

void FreeString(wchar_t* text) {
    SysFreeString(text);
}

uint32_t StringLength(wchar_t* text) {
    return SysStringLen(text);
}

} // namespace win32native
