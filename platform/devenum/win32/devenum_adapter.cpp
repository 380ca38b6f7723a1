// The platform's video input devices behind our enumeration port: apartment initialisation, the
// system device enumerator, its monikers and property bags, and binding a device's capture
// filter, each handing the call to the platform's own objects (native_devenum.h).
#include "platform/devenum/back_end_parts.h"
#include "platform/devenum/devenum.h"
#include "platform/devenum/win32/native_devenum.h"
#include "platform/ks/win32/native_ks.h"
#include "platform/ks/win32/ks_filter.h"

#include <string>

namespace {

using win32native::Held;

// Declared ahead because PropertyBag stores a Moniker* and calls Native() on it, which is only
// defined further down.
class Moniker;

// Holds a reference on its Moniker from construction to destruction, so the native moniker it
// reads through stays alive as long as the bag does.
class PropertyBag final : public ComObject<IPropertyBag> {
public:
    explicit PropertyBag(Moniker* moniker);
    ~PropertyBag() override;
    HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override;

private:
    Moniker* m_moniker;
};

class Moniker final : public ComObject<IMoniker> {
public:
    explicit Moniker(win32native::Object moniker) : ComObject(IID_IMoniker), m_moniker(moniker) {}

    HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx*, IMoniker*, REFIID iid,
                                           void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        win32native::Object filter = nullptr;
        const HRESULT hr = win32native::BindFilter(m_moniker.Get(), &filter);
        if (FAILED(hr)) return hr;
        // The native filter is wrapped so that callers see this port's IBaseFilter, then handed
        // out for the asked iid.
        IBaseFilter* wrapped = ks::win32::WrapFilter(filter);
        return devenum::HandOut(wrapped, iid, object);
    }

    HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx*, IMoniker*, REFIID iid,
                                            void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IPropertyBag)) return E_NOINTERFACE;
        *object = static_cast<IPropertyBag*>(new PropertyBag(this));
        return S_OK;
    }

    // Gives the native moniker to PropertyBag::Read. The Moniker must outlive that use, which the
    // bag's reference ensures.
    win32native::Object Native() const { return m_moniker.Get(); }

private:
    Held m_moniker;
};

PropertyBag::PropertyBag(Moniker* moniker) : ComObject(IID_IPropertyBag), m_moniker(moniker) {
    m_moniker->AddRef();
}

PropertyBag::~PropertyBag() {
    m_moniker->Release();
}

HRESULT STDMETHODCALLTYPE PropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*) {
    if (!name || !value) return E_POINTER;
    std::wstring text;
    // Each Read goes back to the native moniker, so a property is fetched anew on every call.
    const HRESULT hr = win32native::ReadDeviceString(m_moniker->Native(), name, &text);
    if (FAILED(hr)) return hr;
    return devenum::ToVariant(text, value);
}

class EnumMoniker final : public ComObject<IEnumMoniker> {
public:
    explicit EnumMoniker(win32native::Object enumerator)
        : ComObject(IID_IEnumMoniker), m_enumerator(enumerator) {}

    // Native monikers are pulled one at a time, stopping at the first status other than S_OK or at
    // a null. A failure is reported only when nothing was fetched. For example, with count 3, two
    // monikers followed by E_FAIL give 2 fetched and S_FALSE.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IMoniker** monikers, ULONG* fetched) override {
        if (!monikers || (count != 1 && !fetched)) return E_POINTER;
        ULONG n = 0;
        HRESULT hr = S_OK;
        while (n < count) {
            win32native::Object next = nullptr;
            hr = win32native::NextMoniker(m_enumerator.Get(), &next);
            if (hr != S_OK || !next) break;
            monikers[n++] = new Moniker(next);
        }
        if (fetched) *fetched = n;
        if (FAILED(hr) && n == 0) return hr;
        return n == count ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE Reset() override {
        return win32native::ResetEnumerator(m_enumerator.Get());
    }

private:
    Held m_enumerator;
};

class SystemDeviceEnum final : public ComObject<ICreateDevEnum> {
public:
    SystemDeviceEnum() : ComObject(IID_ICreateDevEnum) {}

    HRESULT STDMETHODCALLTYPE CreateClassEnumerator(REFCLSID category, IEnumMoniker** enumerator,
                                                    DWORD) override {
        if (!enumerator) return E_POINTER;
        *enumerator = nullptr;
        // Only the video input devices are asked for.
        if (!(category == CLSID_VideoInputDeviceCategory)) return S_FALSE;
        win32native::Object found = nullptr;
        const HRESULT hr = win32native::EnumerateVideoInputs(&found);
        // Any status other than S_OK is passed on unchanged, including S_FALSE for an empty
        // category, and the enumerator then stays null.
        if (hr != S_OK) return hr;
        *enumerator = new EnumMoniker(found);
        return S_OK;
    }
};

} // namespace

// Only the flags are passed on; the reserved pointer is dropped.
HRESULT CoInitializeEx(void*, DWORD coInit) {
    return win32native::ComInitialize(coInit);
}

// The checks run in order: output pointer, aggregation, class and context, then the platform
// probe. A failure at any step is returned before anything is created.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (!(clsid == CLSID_SystemDeviceEnum) || (context & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    // The platform decides whether this thread may create objects (CO_E_NOTINITIALIZED).
    const HRESULT hr = win32native::ProbeDeviceEnumerator();
    if (FAILED(hr)) return hr;
    return devenum::HandOut(new SystemDeviceEnum(), iid, object);
}

// These three string functions hand BSTR handling to the platform's allocator, so strings made
// here and in native_devenum.cpp share one allocator.
BSTR SysAllocStringLen(const wchar_t* text, UINT length) {
    return win32native::AllocString(text, length);
}

void SysFreeString(BSTR text) {
    win32native::FreeString(text);
}

UINT SysStringLen(BSTR text) {
    return win32native::StringLength(text);
}
