/*
 * Reaches the camera's controller through DirectShow kernel-streaming property requests on the
 * extension-unit node. Each register or memory access opens the control interface from the bound
 * filter, sends a set request carrying the address, and, to read, sends a get request whose reply
 * holds the data. FindXuNode must store the node id first, since every request targets m_nodeId.
 * The one device object is created lazily through a holder, under a mutex.
 */
#include "link/xu_device.h"

#include "link/xu_request.h"
#include "platform/rt/abandon.h"

#include <cstring>
#include <mutex>

CXuDeviceHolder* g_pXuHolder = nullptr;

namespace {
std::mutex g_holderMutex;
}

CXuDevice::~CXuDevice() { BindFilter(nullptr); }

// The old reference is released, and the new pointer is stored without AddRef, so the caller's
// reference passes to the device.
void CXuDevice::BindFilter(IBaseFilter* filter) {
    if (m_pFilter) m_pFilter->Release();
    m_pFilter = filter;
}

// This is not locked itself; ObtainXuDevice calls it under the mutex. COM is initialized on the
// calling thread only when the object is first created, and its result is ignored.
CXuDevice* CXuDeviceHolder::GetInstance() {
    if (!m_pDevice) {
        m_pDevice = new CXuDevice();
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    return m_pDevice;
}

CXuDevice* ObtainXuDevice() {
    std::lock_guard lock(g_holderMutex);
    if (!g_pXuHolder) g_pXuHolder = new CXuDeviceHolder();
    return g_pXuHolder->GetInstance();
}

// The device is deleted through the holder first, because the holder declares no destructor and
// deleting it leaves the device alive.
void ResetXuDeviceForTests() {
    std::lock_guard lock(g_holderMutex);
    if (g_pXuHolder) delete g_pXuHolder->m_pDevice;
    delete g_pXuHolder;
    g_pXuHolder = nullptr;
}

// It returns 0 on success, 1 with no control interface, and otherwise the failing HRESULT; *value
// is written only on success. Example: address 0x1234 sends 34 12 00 FF, then the value is byte 2
// of the 4-byte reply.
int32_t CXuDevice::ReadAsicRegister(uint16_t address, uint8_t* value) {
    ComPtr<IKsControl> control = OpenXuControl(m_pFilter);
    if (!control) return 1;
    uint8_t payload[4] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), 0x00,
                          XU_REG_READ_MARKER};
    HRESULT hr = SendXuRequest(control.Get(), XU_SEL_ASIC_REGISTER, XU_FLAGS_SET, m_nodeId,
                               payload, sizeof payload);
    if (hr != S_OK) return hr;
    uint8_t reply[4] = {};
    hr = SendXuRequest(control.Get(), XU_SEL_ASIC_REGISTER, XU_FLAGS_GET, m_nodeId, reply,
                       sizeof reply);
    if (hr != S_OK) return hr;
    *value = reply[2];
    return 0;
}

// The HRESULT is returned unchanged, so any code but S_OK counts as failure for callers that
// compare with 0.
int32_t CXuDevice::WriteAsicRegister(uint16_t address, uint8_t value) {
    ComPtr<IKsControl> control = OpenXuControl(m_pFilter);
    if (!control) return 1;
    uint8_t payload[4] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8), value,
                          0x00};
    return SendXuRequest(control.Get(), XU_SEL_ASIC_REGISTER, XU_FLAGS_SET, m_nodeId, payload,
                         sizeof payload);
}

// It returns 1 or 0, not an HRESULT. Reply byte 2 counts the data from byte 3, and at most 8 bytes
// are copied. Example: a count of 5 fills out[0..4]. A count of 0 leaves out untouched yet returns
// 1.
int CXuDevice::ReadAsicMemory8(uint16_t address, uint8_t* out) {
    ComPtr<IKsControl> control = OpenXuControl(m_pFilter);
    if (!control) return 0;
    uint8_t payload[12] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                           XU_MEM_READ_COUNT};
    if (SendXuRequest(control.Get(), XU_SEL_ASIC_MEMORY, XU_FLAGS_SET, m_nodeId, payload,
                      sizeof payload) != S_OK)
        return 0;
    uint8_t reply[12] = {};
    if (SendXuRequest(control.Get(), XU_SEL_ASIC_MEMORY, XU_FLAGS_GET, m_nodeId, reply,
                      sizeof reply) != S_OK)
        return 0;
    const uint8_t count = reply[2];
    if (count > 0) std::memcpy(out, reply + 3, count < 8 ? count : 8);
    return 1;
}

// The first device-specific node that answers a set-support probe becomes m_nodeId. With no
// filter, after abandonment, or when no node answers, the result is 0.
int CXuDevice::FindXuNode() {
    if (!m_pFilter || rt::IsAbandoned()) return 0;
    ComPtr<IKsTopologyInfo> topology;
    if (FAILED(m_pFilter->QueryInterface(IID_IKsTopologyInfo,
                                         topology.ReleaseAndGetVoidAddressOf())))
        return 0;
    DWORD count = 0;
    if (FAILED(topology->get_NumNodes(&count))) return 0;
    for (DWORD i = 0; i < count; ++i) {
        GUID type{};
        if (FAILED(topology->get_NodeType(i, &type))) continue;
        if (!(type == KSNODETYPE_DEV_SPECIFIC)) continue;
        ComPtr<IKsControl> node;
        if (FAILED(topology->CreateNodeInstance(i, IID_IKsControl,
                                                node.ReleaseAndGetVoidAddressOf())))
            continue;
        HRESULT hr = SendXuRequest(node.Get(), XU_SEL_PROBE, XU_FLAGS_SETSUPPORT, i, nullptr, 0);
        node.Reset();
        // Any success code counts as an answer here, unlike the data requests.
        if (SUCCEEDED(hr)) {
            m_nodeId = i;
            return 1;
        }
    }
    return 0;
}
