// The seam between the Kernel Streaming adapter (ks_filter.cpp, our port's headers) and its
// Windows file (native_ks.cpp, the platform's headers): plain values only. Statuses are the
// platform's HRESULTs; a property request travels as the bytes of KSP_NODE and GUIDs as their 16
// bytes, the same on both sides.
#pragma once
#include <cstdint>

namespace win32native {

// A reference to one of the platform's objects (its IUnknown); released by Release.
using Object = void*;
void Release(Object object);

// Owns one reference to a platform object.
class Held {
public:
    explicit Held(Object object) : m_object(object) {}
    ~Held() { Release(m_object); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Object Get() const { return m_object; }

private:
    Object m_object;
};

// The filter's IKsControl or IKsTopologyInfo; null with the failure.
int32_t QueryKsControl(Object filter, Object* control);
int32_t QueryTopology(Object filter, Object* topology);

int32_t KsProperty(Object control, void* property, uint32_t propertyLength, void* data,
                   uint32_t dataLength, uint32_t* returned);

int32_t NumNodes(Object topology, uint32_t* count);
int32_t NodeType(Object topology, uint32_t node, uint8_t type[16]);
// The node's object for the interface `iid`.
int32_t CreateNodeInstance(Object topology, uint32_t node, const uint8_t iid[16], Object* object);

} // namespace win32native
