// Kernel-streaming shapes through which the extension unit is reached: the property request
// with a node, the control and topology interfaces of a capture filter.
#pragma once
#include "platform/com.h"

// A GUID of 16 bytes followed by two ULONGs, 24 bytes in all.
struct KSPROPERTY {
    GUID Set;
    ULONG Id;
    ULONG Flags;
};

// A request that names a topology node. Request in capture_filter.cpp copies exactly
// sizeof(KSP_NODE) bytes from the caller's KSPROPERTY*, so the asserted layout below must hold: 24
// bytes of KSPROPERTY, then NodeId at 24 and Reserved at 28.
struct KSP_NODE {
    KSPROPERTY Property;
    ULONG NodeId;
    ULONG Reserved;
};
static_assert(sizeof(KSP_NODE) == 32, "KSP_NODE travels as exactly 32 bytes");
static_assert(offsetof(KSP_NODE, Property.Id) == 16);
static_assert(offsetof(KSP_NODE, Property.Flags) == 20);
static_assert(offsetof(KSP_NODE, NodeId) == 24);
static_assert(offsetof(KSP_NODE, Reserved) == 28);

// capture_filter.cpp pairs each of GET, SET and SETSUPPORT with TOPOLOGY and accepts only those
// three combinations.
constexpr ULONG KSPROPERTY_TYPE_GET = 0x00000001;
constexpr ULONG KSPROPERTY_TYPE_SET = 0x00000002;
constexpr ULONG KSPROPERTY_TYPE_SETSUPPORT = 0x00000100;
constexpr ULONG KSPROPERTY_TYPE_TOPOLOGY = 0x10000000;

// The platform's interfaces in their method order; what the system never calls answers
// E_NOTIMPL unless an object says otherwise.
struct IKsControl : IUnknown {
    // KsProperty is the only IKsControl method an implementer must supply.
    virtual HRESULT STDMETHODCALLTYPE KsProperty(KSPROPERTY* property, ULONG propertyLength,
                                                 void* propertyData, ULONG dataLength,
                                                 ULONG* bytesReturned) = 0;
    virtual HRESULT STDMETHODCALLTYPE KsMethod(KSPROPERTY*, ULONG, void*, ULONG, ULONG*) {
        return E_NOTIMPL;
    }
    virtual HRESULT STDMETHODCALLTYPE KsEvent(KSPROPERTY*, ULONG, void*, ULONG, ULONG*) {
        return E_NOTIMPL;
    }
};

struct KSTOPOLOGY_CONNECTION {
    ULONG FromNode;
    ULONG FromNodePin;
    ULONG ToNode;
    ULONG ToNodePin;
};

// An implementer must supply get_NumNodes, get_NodeType and CreateNodeInstance. The other five
// answer E_NOTIMPL unless overridden.
struct IKsTopologyInfo : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_NumCategories(DWORD*) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE get_Category(DWORD, GUID*) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE get_NumConnections(DWORD*) { return E_NOTIMPL; }
    virtual HRESULT STDMETHODCALLTYPE get_ConnectionInfo(DWORD, KSTOPOLOGY_CONNECTION*) {
        return E_NOTIMPL;
    }
    virtual HRESULT STDMETHODCALLTYPE get_NodeName(DWORD, wchar_t*, DWORD, DWORD*) {
        return E_NOTIMPL;
    }
    virtual HRESULT STDMETHODCALLTYPE get_NumNodes(DWORD* numNodes) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_NodeType(ULONG nodeId, GUID* nodeType) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateNodeInstance(ULONG nodeId, REFIID iid,
                                                         void** object) = 0;
};

// Has no methods of its own beyond IUnknown. Its control and topology interfaces are reached only
// through QueryInterface.
struct IBaseFilter : IUnknown {};

// Identifiers compared when objects are asked for interfaces.
inline constexpr IID IID_IKsControl = {
    0x28F54685, 0x06FD, 0x11D2, {0xB2, 0x7A, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
inline constexpr IID IID_IKsTopologyInfo = {
    0x720D4AC0, 0x7533, 0x11D0, {0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00}};
inline constexpr IID IID_IBaseFilter = {
    0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// The camera's extension unit.
inline constexpr GUID PROPSETID_CAMERA_XU = {
    0x28F03370, 0x6311, 0x4A2E, {0xBA, 0x2C, 0x68, 0x90, 0xEB, 0x33, 0x40, 0x16}};
// Node type of a vendor-specific (extension) unit.
inline constexpr GUID KSNODETYPE_DEV_SPECIFIC = {
    0x941C7AC0, 0xC559, 0x11D0, {0x8A, 0x2B, 0x00, 0xA0, 0xC9, 0x25, 0x5A, 0xC1}};
// Node types of a camera's other entities.
inline constexpr GUID KSNODETYPE_VIDEO_INPUT_TERMINAL = {
    0xDFF229E2, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
inline constexpr GUID KSNODETYPE_VIDEO_OUTPUT_TERMINAL = {
    0xDFF229E3, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
inline constexpr GUID KSNODETYPE_VIDEO_SELECTOR = {
    0xDFF229E4, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
inline constexpr GUID KSNODETYPE_VIDEO_PROCESSING = {
    0xDFF229E5, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
// NodeType in capture_filter.cpp gives this type to input terminals whose terminal type is the
// camera type.
inline constexpr GUID KSNODETYPE_VIDEO_CAMERA_TERMINAL = {
    0xDFF229E6, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
inline constexpr GUID KSNODETYPE_VIDEO_INPUT_MTT = {
    0xDFF229E7, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
inline constexpr GUID KSNODETYPE_VIDEO_OUTPUT_MTT = {
    0xDFF229E8, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
