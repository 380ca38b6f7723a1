// Kernel Streaming through the platform's own interfaces. Windows headers only: vidcap.h is not
// in mingw-w64, so IKsTopologyInfo is declared here in its real method order.
#include "platform/ks/win32/native_ks.h"

#include <windows.h>

#include <cstring>
#include <ks.h>
#include <ksproxy.h>

namespace {

// Gives get_ConnectionInfo its parameter type with KSTOPOLOGY_CONNECTION's four ULONG fields; the
// method is never called in this file.
struct KSTOPOLOGY_CONNECTION_ {
    ULONG FromNode;
    ULONG FromNodePin;
    ULONG ToNode;
    ULONG ToNodePin;
};

// {720D4AC0-7533-11D0-A5D6-28DB04C10000}
const IID kIID_IKsTopologyInfo = {
    0x720D4AC0, 0x7533, 0x11D0, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};

// The slots follow IUnknown's three in the interface's order, so calls to get_NumNodes,
// get_NodeType and CreateNodeInstance land on the right vtable entries. The earlier slots, unused
// here, only keep those offsets.
struct IKsTopologyInfo_ : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_NumCategories(DWORD* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Category(DWORD index, GUID* category) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NumConnections(DWORD* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ConnectionInfo(DWORD index,
                                                         KSTOPOLOGY_CONNECTION_* info) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NodeName(DWORD node, WCHAR* name, DWORD size,
                                                   DWORD* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NumNodes(DWORD* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NodeType(DWORD node, GUID* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateNodeInstance(DWORD node, REFIID iid, void** object) = 0;
};

// The request's bytes are the adapter's KSP_NODE: the layout both sides agree on.
static_assert(sizeof(GUID) == 16);
// KSP_NODE is a KSPROPERTY (Set GUID at 0, Id at 16, Flags at 20) followed by NodeId and Reserved;
// any other layout fails the build instead of sending a request to the wrong node.
static_assert(sizeof(KSP_NODE) == 32);
static_assert(offsetof(KSP_NODE, Property.Id) == 16);
static_assert(offsetof(KSP_NODE, Property.Flags) == 20);
static_assert(offsetof(KSP_NODE, NodeId) == 24);
static_assert(offsetof(KSP_NODE, Reserved) == 28);

// Each Object handed out in this file was stored as an IUnknown pointer, so this cast reads it
// back.
IUnknown* AsUnknown(win32native::Object object) {
    return static_cast<IUnknown*>(object);
}

// *out is cleared first so that every failure leaves it null. On success it holds the reference
// QueryInterface added, which the caller gives back through Release.
int32_t Query(win32native::Object object, REFIID iid, win32native::Object* out) {
    *out = nullptr;
    if (!object) return E_POINTER;
    void* found = nullptr;
    const HRESULT hr = AsUnknown(object)->QueryInterface(iid, &found);
    if (SUCCEEDED(hr)) *out = static_cast<IUnknown*>(found);
    return hr;
}

} // namespace

namespace win32native {

// A null object is ignored.
void Release(Object object) {
    if (object) AsUnknown(object)->Release();
}

int32_t QueryKsControl(Object filter, Object* control) {
    IKsControl* found = nullptr;
    *control = nullptr;
    if (!filter) return E_POINTER;
    const HRESULT hr =
        AsUnknown(filter)->QueryInterface(IID_IKsControl, reinterpret_cast<void**>(&found));
    // The stored pointer is the IKsControl pointer itself, which KsProperty's cast relies on.
    if (SUCCEEDED(hr)) *control = static_cast<IUnknown*>(found);
    return hr;
}

int32_t QueryTopology(Object filter, Object* topology) {
    return Query(filter, kIID_IKsTopologyInfo, topology);
}

int32_t KsProperty(Object control, void* property, uint32_t propertyLength, void* data,
                   uint32_t dataLength, uint32_t* returned) {
    if (!control) return E_POINTER;
    // The object came from QueryInterface(IID_IKsControl): its IUnknown is the IKsControl.
    auto* ks = static_cast<IKsControl*>(AsUnknown(control));
    // count starts at 0 so a caller's returned is 0 when the platform writes nothing; returned may
    // be null.
    ULONG count = 0;
    const HRESULT hr = ks->KsProperty(static_cast<KSPROPERTY*>(property), propertyLength, data,
                                      dataLength, &count);
    if (returned) *returned = count;
    return hr;
}

int32_t NumNodes(Object topology, uint32_t* count) {
    if (!topology || !count) return E_POINTER;
    DWORD n = 0;
    const HRESULT hr = static_cast<IKsTopologyInfo_*>(AsUnknown(topology))->get_NumNodes(&n);
    *count = n;
    return hr;
}

int32_t NodeType(Object topology, uint32_t node, uint8_t type[16]) {
    if (!topology || !type) return E_POINTER;
    GUID guid{};
    const HRESULT hr =
        static_cast<IKsTopologyInfo_*>(AsUnknown(topology))->get_NodeType(node, &guid);
    std::memcpy(type, &guid, sizeof guid);
    return hr;
}

int32_t CreateNodeInstance(Object topology, uint32_t node, const uint8_t iid[16], Object* object) {
    *object = nullptr;
    if (!topology) return E_POINTER;
    // The IID comes in as 16 bytes and is copied back into a GUID of the same layout.
    IID wanted;
    std::memcpy(&wanted, iid, sizeof wanted);
    void* found = nullptr;
    const HRESULT hr = static_cast<IKsTopologyInfo_*>(AsUnknown(topology))
                           ->CreateNodeInstance(node, wanted, &found);
    // On failure *object stays null; on success the caller owns the new node object's reference.
    if (SUCCEEDED(hr)) *object = static_cast<IUnknown*>(found);
    return hr;
}

} // namespace win32native
