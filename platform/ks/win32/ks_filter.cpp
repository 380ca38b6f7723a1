/*
 * Wraps the platform's filter in a COM adapter whose QueryOther hands out a new Control or
 * Topology adapter. Each new adapter takes over the platform object that its query returned, and
 * Topology's CreateNodeInstance wraps a node's control the same way. Every method passes the call
 * on to a win32native function, converting GUIDs to and from the 16-byte arrays those functions
 * take. Each adapter keeps its platform object in a Held for as long as the adapter lives.
 */
#include "platform/ks/win32/ks_filter.h"

#include <cstring>

namespace ks::win32 {
namespace {

using win32native::Held;

class Control final : public ComObject<IKsControl> {
public:
    explicit Control(win32native::Object control) : ComObject(IID_IKsControl), m_control(control) {}

    HRESULT STDMETHODCALLTYPE KsProperty(KSPROPERTY* property, ULONG propertyLength,
                                         void* propertyData, ULONG dataLength,
                                         ULONG* bytesReturned) override {
        return win32native::KsProperty(m_control.Get(), property, propertyLength, propertyData,
                                       dataLength, bytesReturned);
    }

private:
    Held m_control;
};

class Topology final : public ComObject<IKsTopologyInfo> {
public:
    explicit Topology(win32native::Object topology)
        : ComObject(IID_IKsTopologyInfo), m_topology(topology) {}

    HRESULT STDMETHODCALLTYPE get_NumNodes(DWORD* numNodes) override {
        return win32native::NumNodes(m_topology.Get(), numNodes);
    }
    HRESULT STDMETHODCALLTYPE get_NodeType(ULONG nodeId, GUID* nodeType) override {
        if (!nodeType) return E_POINTER;
        uint8_t bytes[16] = {};
        // nodeType is written even when the call fails, so the zero-filled bytes stand in when the
        // platform writes nothing.
        const HRESULT hr = win32native::NodeType(m_topology.Get(), nodeId, bytes);
        std::memcpy(nodeType, bytes, sizeof bytes);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE CreateNodeInstance(ULONG nodeId, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // Only the node's control interface is asked for.
        if (!(iid == IID_IKsControl)) return E_NOINTERFACE;
        uint8_t bytes[16];
        std::memcpy(bytes, &iid, sizeof bytes);
        win32native::Object node = nullptr;
        const HRESULT hr = win32native::CreateNodeInstance(m_topology.Get(), nodeId, bytes, &node);
        // On failure no adapter is made and *object stays null.
        if (FAILED(hr)) return hr;
        *object = static_cast<IKsControl*>(new Control(node));
        return hr;
    }

private:
    Held m_topology;
};

class Filter final : public ComObject<IBaseFilter> {
public:
    explicit Filter(win32native::Object filter) : ComObject(IID_IBaseFilter), m_filter(filter) {}

protected:
    // Only IKsControl and IKsTopologyInfo are answered, each by a new adapter around the interface
    // of that kind that the platform filter returns.
    HRESULT QueryOther(REFIID iid, void** object) override {
        win32native::Object found = nullptr;
        if (iid == IID_IKsControl) {
            const HRESULT hr = win32native::QueryKsControl(m_filter.Get(), &found);
            // The platform's failure status is passed through unchanged.
            if (FAILED(hr)) return hr;
            *object = static_cast<IKsControl*>(new Control(found));
            return hr;
        }
        if (iid == IID_IKsTopologyInfo) {
            const HRESULT hr = win32native::QueryTopology(m_filter.Get(), &found);
            if (FAILED(hr)) return hr;
            *object = static_cast<IKsTopologyInfo*>(new Topology(found));
            return hr;
        }
        return E_NOINTERFACE;
    }

private:
    Held m_filter;
};

} // namespace

IBaseFilter* WrapFilter(win32native::Object filter) {
    return new Filter(filter);
}

} // namespace ks::win32
