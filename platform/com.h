// Component-object shapes shared by the ks and devenum ports: GUIDs, IUnknown, a releasing
// holder, and the per-thread apartment initialisation.
#pragma once
#include "platform/wintypes.h"

#include <atomic>
#include <cstring>

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool operator==(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The platform's calling convention of interface methods: stdcall on 32-bit Windows.
#if defined(_WIN32) && defined(__i386__)
#define STDMETHODCALLTYPE __attribute__((stdcall))
#else
#define STDMETHODCALLTYPE
#endif

// The platform's shape: three methods in these slots and no destructor among them, so every
// interface's methods sit where the platform's do. Objects that delete themselves declare their
// own virtual destructor, which comes after the interface methods (ComObject).
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Reference count for objects that delete themselves when the last reference goes.
class RefCount {
public:
    ULONG Add() { return ++m_count; }
    ULONG Drop() { return --m_count; }

private:
    std::atomic<ULONG> m_count{1};
};

// Reference counting and QueryInterface for an object with one interface of its own; an
// object that hands out further interfaces answers for them in QueryOther.
template <class Interface> class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == m_iid) {
            AddRef();
            *object = static_cast<Interface*>(this);
            return S_OK;
        }
        return QueryOther(iid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_refs.Add(); }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG n = m_refs.Drop();
        if (n == 0) delete this;
        return n;
    }

    // After the interface's methods in the table: the platform's callers never see it.
    virtual ~ComObject() = default;

protected:
    explicit ComObject(const IID& iid) : m_iid(iid) {}
    virtual HRESULT QueryOther(REFIID, void**) { return E_NOINTERFACE; }

private:
    RefCount m_refs;
    IID m_iid;
};

// Holds one interface reference and releases it when it goes out of scope.
template <class T> class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(T* p) : m_p(p) {}
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& other) noexcept : m_p(other.Detach()) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        Reset(other.Detach());
        return *this;
    }
    ~ComPtr() { Reset(); }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    T** ReleaseAndGetAddressOf() {
        Reset();
        return &m_p;
    }
    void** ReleaseAndGetVoidAddressOf() {
        return reinterpret_cast<void**>(ReleaseAndGetAddressOf());
    }
    T* Detach() {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    void Reset(T* p = nullptr) {
        if (m_p) m_p->Release();
        m_p = p;
    }

private:
    T* m_p = nullptr;
};

// Apartment initialisation is per thread: enumerating devices needs it, sending requests through
// an already bound filter does not.
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
