// The video-device enumeration shapes the camera search is written with: the system device
// enumerator, the category enumerator and its monikers, a device's property bag and the binding
// of a device to its capture filter. The back end linked into the executable provides
// CoCreateInstance and the objects behind these interfaces.
#pragma once
#include "platform/com.h"
#include "platform/ks/ks.h"

#include <string>

using VARTYPE = uint16_t;
using BSTR = wchar_t*;
using LPCOLESTR = const wchar_t*;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_BSTR = 8;

// Only the string member is used by the system.
struct VARIANT {
    VARTYPE vt;
    BSTR bstrVal;
};

// Length-prefixed wide strings; a string may hold NUL characters.
BSTR SysAllocStringLen(const wchar_t* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);

// The same on every back end: only strings are held.
inline void VariantInit(VARIANT* variant) {
    variant->vt = VT_EMPTY;
    variant->bstrVal = nullptr;
}

inline HRESULT VariantClear(VARIANT* variant) {
    if (!variant) return E_POINTER;
    if (variant->vt == VT_BSTR) SysFreeString(variant->bstrVal);
    VariantInit(variant);
    return S_OK;
}

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);

struct IBindCtx;
struct IErrorLog;

struct IPropertyBag : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog* errorLog) = 0;
};

struct IMoniker : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx* context, IMoniker* left, REFIID iid,
                                                   void** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx* context, IMoniker* left, REFIID iid,
                                                    void** object) = 0;
};

struct IEnumMoniker : IUnknown {
    // S_OK when all `count` monikers were delivered, S_FALSE when fewer were left.
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IMoniker** monikers, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
};

struct ICreateDevEnum : IUnknown {
    // S_FALSE and no enumerator when the category holds no device.
    virtual HRESULT STDMETHODCALLTYPE CreateClassEnumerator(REFCLSID category,
                                                            IEnumMoniker** enumerator,
                                                            DWORD flags) = 0;
};

inline constexpr CLSID CLSID_SystemDeviceEnum = {
    0x62BE5D10, 0x60EB, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr CLSID CLSID_VideoInputDeviceCategory = {
    0x860BB310, 0x5D01, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr IID IID_ICreateDevEnum = {
    0x29840822, 0x5B84, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
inline constexpr IID IID_IEnumMoniker = {
    0x00000102, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IMoniker = {
    0x0000000F, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IPropertyBag = {
    0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

// Fails with CO_E_NOTINITIALIZED on a thread that has not initialised its apartment.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
