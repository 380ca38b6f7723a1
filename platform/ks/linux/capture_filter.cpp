/*
 * Turns an opened uvcvideo node into a capture filter that answers kernel-streaming property
 * requests for the camera's extension unit. OpenCaptureFilter opens /dev/<name> and reads the USB
 * descriptors from sysfs into a Topology. It puts the descriptor and the topology into one shared
 * Device kept alive by the Filter, every TopologyInfo and every Control. The descriptor closes
 * when the last of them is released. An IKsControl request is checked and turned into a UVC
 * extension-unit query (SET_CUR, GET_CUR, or GET_INFO for set-support) through the kernel seam.
 * TopologyInfo numbers nodes by their position in the topology's entities, which ReadTopology
 * orders along the video path.
 */
#include "platform/ks/linux/capture_filter.h"

#include "platform/ks/linux/descriptors.h"
#include "platform/ks/linux/kernel.h"
#include "platform/ks/linux/status.h"
#include "platform/ks/linux/video_path.h"

#include <cstring>
#include <memory>

namespace ks::uvc {
namespace {

// A Control made with this scope accepts any node id. A Control from CreateNodeInstance accepts
// only its own index.
constexpr ULONG kFilterScope = 0xFFFFFFFF;
constexpr uint8_t kInfoSupportsSet = 0x02; // GET_INFO bit D1

// The only three flag values that Request accepts.
constexpr ULONG kSet = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY;
constexpr ULONG kGet = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY;
constexpr ULONG kSetSupport = KSPROPERTY_TYPE_SETSUPPORT | KSPROPERTY_TYPE_TOPOLOGY;

// Non-copyable, so the descriptor is closed exactly once. The kernel it refers to must outlive
// every Device.
struct Device {
    Device(kernel::Kernel& k, int descriptor, Topology t)
        : kernel(k), fd(descriptor), topology(std::move(t)) {}
    ~Device() { kernel.Close(fd); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    kernel::Kernel& kernel;
    const int fd;
    const Topology topology;
};

// An encoding unit has no node type of its own: it is one more stage that processes the video.
GUID NodeType(const Entity& entity) {
    // Examples: an input terminal of the camera terminal type maps to VIDEO_CAMERA_TERMINAL, and
    // an extension unit maps to DEV_SPECIFIC. A processing unit, or any subtype not listed, falls
    // to VIDEO_PROCESSING.
    switch (entity.subtype) {
    case kInputTerminal:
        if (entity.terminalType == kCameraTerminalType) return KSNODETYPE_VIDEO_CAMERA_TERMINAL;
        if (entity.terminalType == kInputMediaTransportType) return KSNODETYPE_VIDEO_INPUT_MTT;
        return KSNODETYPE_VIDEO_INPUT_TERMINAL;
    case kOutputTerminal:
        if (entity.terminalType == kOutputMediaTransportType) return KSNODETYPE_VIDEO_OUTPUT_MTT;
        return KSNODETYPE_VIDEO_OUTPUT_TERMINAL;
    case kSelectorUnit:
        return KSNODETYPE_VIDEO_SELECTOR;
    case kExtensionUnit:
        return KSNODETYPE_DEV_SPECIFIC;
    default:
        return KSNODETYPE_VIDEO_PROCESSING;
    }
}

HRESULT Query(Device& device, uint8_t unit, uint8_t selector, uint8_t request, void* data,
              ULONG length) {
    // The query's size field is 16 bits, so a length of 0x10000 is refused rather than cut down to
    // 0.
    if (length > 0xFFFF) return E_INVALIDARG;
    uvc_xu_control_query query{};
    query.unit = unit;
    query.selector = selector;
    query.query = request;
    query.size = static_cast<uint16_t>(length);
    query.data = static_cast<uint8_t*>(data);
    // CtrlQuery reports failure as a negative errno, which is negated before it is mapped to a
    // status.
    const int result = device.kernel.CtrlQuery(device.fd, &query);
    return result < 0 ? StatusFromErrno(-result) : S_OK;
}

HRESULT Request(Device& device, ULONG scope, KSPROPERTY* property, ULONG propertyLength, void* data,
                ULONG dataLength) {
    if (!property) return E_POINTER;
    if (propertyLength < sizeof(KSP_NODE)) return E_INVALIDARG;
    KSP_NODE node;
    // Copied out rather than read in place, so the caller's buffer needs only propertyLength bytes
    // of at least 32 and no particular alignment.
    std::memcpy(&node, property, sizeof node);
    const ULONG flags = node.Property.Flags;
    if (flags != kSet && flags != kGet && flags != kSetSupport) return E_INVALIDARG;
    if (dataLength > 0 && !data) return E_POINTER;

    // Only the camera's own extension unit is ever asked.
    const auto& nodes = device.topology.entities;
    // The property id becomes the one-byte UVC selector, so ids above 0xFF are refused. NodeId
    // indexes the path-ordered entities, not the UVC unit id.
    if (!(node.Property.Set == PROPSETID_CAMERA_XU) || node.Property.Id > 0xFF ||
        (scope != kFilterScope && node.NodeId != scope) || node.NodeId >= nodes.size())
        return kNotSupportedStatus;
    const Entity& unit = nodes[node.NodeId];
    if (unit.subtype != kExtensionUnit || !(unit.guid == PROPSETID_CAMERA_XU))
        return kNotSupportedStatus;
    const auto selector = static_cast<uint8_t>(node.Property.Id);

    // The query goes to the entity's own UVC unit id, not to the node index.
    if (flags == kSet) return Query(device, unit.id, selector, UVC_SET_CUR, data, dataLength);
    if (flags == kGet) return Query(device, unit.id, selector, UVC_GET_CUR, data, dataLength);
    // For set-support, selector 0 means asking about the unit's first control as FirstControl
    // picks it. Zero from that also means not supported.
    const uint8_t asked = selector != 0 ? selector : FirstControl(unit);
    if (asked == 0) return kNotSupportedStatus;
    uint8_t info = 0;
    const HRESULT hr = Query(device, unit.id, asked, UVC_GET_INFO, &info, 1);
    if (FAILED(hr)) return hr;
    // Only bit D1 of GET_INFO decides the answer. For example, info 0x03 gives S_OK and 0x01 gives
    // kNotSupportedStatus.
    return (info & kInfoSupportsSet) ? S_OK : kNotSupportedStatus;
}

class Control final : public ComObject<IKsControl> {
public:
    Control(std::shared_ptr<Device> device, ULONG scope)
        : ComObject(IID_IKsControl), m_device(std::move(device)), m_scope(scope) {}

    HRESULT STDMETHODCALLTYPE KsProperty(KSPROPERTY* property, ULONG propertyLength, void* data,
                                         ULONG dataLength, ULONG* bytesReturned) override {
        const HRESULT hr = Request(*m_device, m_scope, property, propertyLength, data, dataLength);
        // On success the full dataLength is reported, not a count of bytes the device actually
        // wrote.
        if (bytesReturned) *bytesReturned = SUCCEEDED(hr) ? dataLength : 0;
        return hr;
    }

private:
    std::shared_ptr<Device> m_device;
    ULONG m_scope;
};

class TopologyInfo final : public ComObject<IKsTopologyInfo> {
public:
    explicit TopologyInfo(std::shared_ptr<Device> device)
        : ComObject(IID_IKsTopologyInfo), m_device(std::move(device)) {}

    HRESULT STDMETHODCALLTYPE get_NumNodes(DWORD* count) override {
        if (!count) return E_POINTER;
        // An invalid topology gives kBadDescriptorsStatus here, while get_NodeType and
        // CreateNodeInstance answer E_INVALIDARG for it.
        if (!m_device->topology.valid) return kBadDescriptorsStatus;
        *count = static_cast<DWORD>(m_device->topology.entities.size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_NodeType(ULONG index, GUID* type) override {
        if (!type) return E_POINTER;
        const Entity* entity = EntityAt(index);
        if (!entity) return E_INVALIDARG;
        *type = NodeType(*entity);
        return S_OK;
    }

    // The Control made here is scoped to index, so its requests must name that same node.
    HRESULT STDMETHODCALLTYPE CreateNodeInstance(ULONG index, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!EntityAt(index)) return E_INVALIDARG;
        if (!(iid == IID_IKsControl)) return E_NOINTERFACE;
        *object = static_cast<IKsControl*>(new Control(m_device, index));
        return S_OK;
    }

private:
    const Entity* EntityAt(ULONG index) const {
        const Topology& t = m_device->topology;
        return t.valid && index < t.entities.size() ? &t.entities[index] : nullptr;
    }

    std::shared_ptr<Device> m_device;
};

class Filter final : public ComObject<IBaseFilter> {
public:
    explicit Filter(std::shared_ptr<Device> device)
        : ComObject(IID_IBaseFilter), m_device(std::move(device)) {}

protected:
    // Each query builds a new object that shares the same Device.
    HRESULT QueryOther(REFIID iid, void** object) override {
        if (iid == IID_IKsControl) {
            *object = static_cast<IKsControl*>(new Control(m_device, kFilterScope));
            return S_OK;
        }
        if (iid == IID_IKsTopologyInfo) {
            *object = static_cast<IKsTopologyInfo*>(new TopologyInfo(m_device));
            return S_OK;
        }
        return E_NOINTERFACE;
    }

private:
    std::shared_ptr<Device> m_device;
};

// A sysfs number: decimal, or hexadecimal for base 16; -1 when unreadable.
int ReadNumber(kernel::Kernel& k, const std::string& path, int base) {
    const auto text = k.ReadFile(path);
    if (!text) return -1;
    char* end = nullptr;
    const long value = std::strtol(text->c_str(), &end, base);
    if (end == text->c_str() || value < 0 || value > 0xFF) return -1;
    return static_cast<int>(value);
}

// Any step that fails returns a default Topology.
Topology ReadTopology(kernel::Kernel& k, const std::string& name) {
    const std::string interfaceDir = k.Resolve("/sys/class/video4linux/" + name + "/device");
    if (interfaceDir.empty()) return {};
    // Cuts off the last path component, so an interface directory such as .../1-2/1-2:1.0 gives
    // the USB device directory .../1-2.
    const std::string usbDir = interfaceDir.substr(0, interfaceDir.rfind('/'));
    const int interfaceNumber = ReadNumber(k, interfaceDir + "/bInterfaceNumber", 16);
    const auto descriptors = k.ReadFile(usbDir + "/descriptors");
    if (interfaceNumber < 0 || !descriptors) return {};
    const int configuration = ReadNumber(k, usbDir + "/bConfigurationValue", 10);
    const auto* bytes = reinterpret_cast<const uint8_t*>(descriptors->data());
    Topology topology = ParseVideoControl({bytes, descriptors->size()}, interfaceNumber,
                                          configuration < 0 ? 0 : configuration);
    topology.entities = AlongVideoPath(std::move(topology.entities));
    return topology;
}

} // namespace

HRESULT OpenCaptureFilter(const std::string& name, IBaseFilter** filter) {
    if (!filter) return E_POINTER;
    *filter = nullptr;
    kernel::Kernel& k = kernel::Current();
    const int fd = k.Open("/dev/" + name);
    // Open reports failure as a negative errno.
    if (fd < 0) return StatusFromOpenErrno(-fd);
    // The filter owns the descriptor and closes it through the kernel that opened it.
    *filter = new Filter(std::make_shared<Device>(k, fd, ReadTopology(k, name)));
    return S_OK;
}

} // namespace ks::uvc
