/*
 * Simulates a capture filter whose extension unit passes register, memory and flash requests to a
 * simulated controller. The filter shares one Control of filter scope, Topology makes a Control
 * per node index, and each KsProperty reaches Camera::Handle. Handle, under the camera's mutex,
 * counts the request, applies unplug, injected failure, armed corruption or fault plan, traces it
 * and calls the hook after unlocking. Execute answers gets from latches that the last set of each
 * selector filled.
 */
#include "sim/camera.h"

#include <algorithm>
#include <cstring>

namespace sim {
namespace {

// Execute treats a set-support query with this scope as a missing node, so such queries must go
// through a node instance.
constexpr ULONG kFilterScope = 0xFFFFFFFF;

class Control final : public ComObject<IKsControl> {
public:
    Control(std::shared_ptr<Camera> camera, ULONG scope)
        : ComObject(IID_IKsControl), m_camera(std::move(camera)), m_scope(scope) {}
    HRESULT STDMETHODCALLTYPE KsProperty(KSPROPERTY* property, ULONG propertyLength, void* data,
                                         ULONG dataLength, ULONG* bytesReturned) override {
        // Starts at the whole buffer; only a planned short reply lowers it, and a failure reports
        // zero.
        ULONG filled = dataLength;
        HRESULT hr = m_camera->Handle(property, propertyLength, data, dataLength, m_scope, &filled);
        if (bytesReturned) *bytesReturned = SUCCEEDED(hr) ? filled : 0;
        return hr;
    }

private:
    std::shared_ptr<Camera> m_camera;
    ULONG m_scope;
};

class Topology final : public ComObject<IKsTopologyInfo> {
public:
    explicit Topology(std::shared_ptr<Camera> camera)
        : ComObject(IID_IKsTopologyInfo), m_camera(std::move(camera)) {}
    HRESULT STDMETHODCALLTYPE get_NumNodes(DWORD* count) override {
        if (!count) return E_POINTER;
        // Only the node count checks the plug state; node types and instances still answer.
        if (!m_camera->IsPlugged()) return kUnpluggedStatus;
        *count = static_cast<DWORD>(m_camera->nodes.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NodeType(ULONG index, GUID* type) override {
        if (!type) return E_POINTER;
        if (index >= m_camera->nodes.size()) return E_INVALIDARG;
        const TopologyNode& node = m_camera->nodes[index];
        if (FAILED(node.typeStatus)) return node.typeStatus;
        *type = node.type;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateNodeInstance(ULONG index, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (index >= m_camera->nodes.size()) return E_INVALIDARG;
        if (FAILED(m_camera->nodes[index].instanceStatus))
            return m_camera->nodes[index].instanceStatus;
        if (!(iid == IID_IKsControl)) return E_NOINTERFACE;
        *object = static_cast<IKsControl*>(new Control(m_camera, index));
        return S_OK;
    }

private:
    std::shared_ptr<Camera> m_camera;
};

// The capture filter hands out its one control interface, reference-counted, as a driver's
// filter does, so a request costs no allocation; a topology interface is made per request.
class Filter final : public ComObject<IBaseFilter> {
public:
    // m_camera is declared before m_control, so it copies the pointer before the move; reordering
    // the members would leave m_camera empty.
    explicit Filter(std::shared_ptr<Camera> camera)
        : ComObject(IID_IBaseFilter), m_camera(camera),
          m_control(new Control(std::move(camera), kFilterScope)) {}

protected:
    HRESULT QueryOther(REFIID iid, void** object) override {
        if (iid == IID_IKsControl) {
            // Checked per query, so RefuseControlFrom only affects queries made once the request
            // count reaches its index.
            if (m_camera->ControlRefused()) return E_NOINTERFACE;
            m_control->AddRef();
            *object = static_cast<IKsControl*>(m_control.Get());
            return S_OK;
        }
        if (iid == IID_IKsTopologyInfo) {
            if (m_camera->TopologyRefused()) return E_NOINTERFACE;
            *object = static_cast<IKsTopologyInfo*>(new Topology(m_camera));
            return S_OK;
        }
        return E_NOINTERFACE;
    }

private:
    std::shared_ptr<Camera> m_camera;
    ComPtr<Control> m_control;
};

// Where the data sits that a request carries: [first, first + count) of its buffer.
struct Carried {
    ULONG first = 0;
    ULONG count = 0;
};

// A register set carries byte 2 only when it writes (byte 3 is 0x00); a flash set carries bytes 3
// to 10 only when bit 0x80 of byte 2 is clear; memory data is carried only by gets; other lengths
// carry nothing.
Carried CarriedData(ULONG selector, bool set, const uint8_t* data, ULONG length) {
    if (!data) return {};
    if (selector == 1 && length == 4 && (!set || data[3] == 0x00)) return {2, 1};
    if (selector == 3 && length == 11 && (!set || (data[2] & 0x80) == 0)) return {3, 8};
    if (selector == 4 && length == 12 && !set) return {3, 8};
    return {};
}

// The hashed seed picks the byte and the bit: seed 0 flips bit 0 of the first byte, and seed 1 on
// a register value flips bit 5 of byte 2.
void FlipBit(uint8_t* data, Carried carried, uint32_t seed) {
    uint32_t h = seed * 2654435761u;
    h ^= h >> 15;
    data[carried.first + h % carried.count] ^= static_cast<uint8_t>(1u << ((h >> 8) % 8));
}

// Changes the field `what` of a set's buffer; false when the set has no such field.
bool CorruptField(ULONG selector, uint8_t* data, ULONG length, Corruption what, uint32_t seed) {
    // Only a valid read or write marker counts, so a ReadWrite swap between 0x00 and 0xFF yields
    // another valid marker.
    const bool registerSet = selector == 1 && length == 4 && (data[3] == 0x00 || data[3] == 0xFF);
    const bool flashSet = selector == 3 && length == 11;
    const bool memorySet = selector == 4 && length == 12;
    switch (what) {
    case Corruption::Data:
        // Data corruption is placed by CarriedData and FlipBit, since where it lands depends on
        // direction.
        return false;
    case Corruption::Address:
        if (!registerSet && !flashSet && !memorySet) return false;
        // Bytes 0 and 1 hold the address; seed 0 turns 0x1234 into 0x1235.
        FlipBit(data, {0, 2}, seed);
        return true;
    case Corruption::ReadWrite:
        if (registerSet) data[3] ^= 0xFF;
        if (flashSet) data[2] ^= 0x80;
        return registerSet || flashSet;
    // Bit 0x10 selects the upper bank in Execute.
    case Corruption::Bank:
        if (flashSet) data[2] ^= 0x10;
        return flashSet;
    }
    return false;
}

bool Contains(const std::vector<ULONG>& ids, ULONG id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

Camera::Camera() {
    nodes.push_back({kOtherNodeType});
    nodes.push_back({KSNODETYPE_DEV_SPECIFIC});
}

// Plain new because the constructor is private; NewFilter's shared_from_this needs the camera
// owned by a shared_ptr.
std::shared_ptr<Camera> Camera::Create() {
    return std::shared_ptr<Camera>(new Camera());
}

IBaseFilter* Camera::NewFilter() {
    return new Filter(shared_from_this());
}

void Camera::FailAt(int index, HRESULT status) {
    std::lock_guard lock(m_mutex);
    // With several failures at one index, Handle uses the last one added.
    m_failures.emplace_back(index, status);
}

void Camera::CorruptAt(int index, uint32_t seed, Corruption what) {
    std::lock_guard lock(m_mutex);
    m_corruptions.push_back({index, what, seed});
}

// A get of selector 1, 3 or 4 counts for Data at any length; other kinds are tried on a copy with
// seed 0. Sent bytes exist only when tracing, a hook or a plan was on; otherwise every set answers
// false.
bool Camera::CanCorrupt(const Request& request, Corruption what) {
    const std::vector<uint8_t>& sent = request.sent;
    if (what == Corruption::Data)
        return request.IsGet()
                   ? request.selector == 1 || request.selector == 3 || request.selector == 4
                   : CarriedData(request.selector, true, sent.data(),
                                 static_cast<ULONG>(sent.size()))
                             .count > 0;
    if (!request.IsSet() || sent.empty()) return false;
    std::vector<uint8_t> copy = sent;
    return CorruptField(request.selector, copy.data(), static_cast<ULONG>(copy.size()), what, 0);
}

void Camera::SetFaultPlan(std::function<PlannedFault(int, const Request&)> plan) {
    std::lock_guard lock(m_mutex);
    m_plan = std::move(plan);
}

void Camera::UnplugAt(int index) {
    std::lock_guard lock(m_mutex);
    m_unplugAt = index;
}

void Camera::RefuseControlFrom(int index) {
    std::lock_guard lock(m_mutex);
    m_refuseControlFrom = index;
}

void Camera::RefuseTopology(bool refuse) {
    std::lock_guard lock(m_mutex);
    m_refuseTopology = refuse;
}

void Camera::Unplug() {
    std::lock_guard lock(m_mutex);
    m_unplugged = true;
}

void Camera::Replug() {
    // Also clears the index-based unplug; the request count, failures and refusals stay as they
    // are.
    std::lock_guard lock(m_mutex);
    m_unplugged = false;
    m_unplugAt = -1;
}

bool Camera::IsPlugged() const {
    std::lock_guard lock(m_mutex);
    // m_count is the next request's index, so after UnplugAt(3) this turns false once requests 0
    // to 2 are done.
    return !m_unplugged && !(m_unplugAt >= 0 && m_count >= m_unplugAt);
}

bool Camera::ControlRefused() const {
    std::lock_guard lock(m_mutex);
    return m_refuseControlFrom >= 0 && m_count >= m_refuseControlFrom;
}

bool Camera::TopologyRefused() const {
    std::lock_guard lock(m_mutex);
    return m_refuseTopology;
}

void Camera::SetRequestHook(std::function<void(int, const Request&)> hook) {
    std::lock_guard lock(m_mutex);
    m_hook = std::move(hook);
}

std::vector<Request> Camera::Trace() const {
    std::lock_guard lock(m_mutex);
    return m_trace;
}

int Camera::RequestCount() const {
    std::lock_guard lock(m_mutex);
    return m_count;
}

void Camera::ClearTrace() {
    std::lock_guard lock(m_mutex);
    m_trace.clear();
}

void Camera::SetTracing(bool on) {
    std::lock_guard lock(m_mutex);
    m_tracing = on;
}

HRESULT Camera::Handle(KSPROPERTY* property, ULONG propertyLength, void* data, ULONG dataLength,
                       ULONG nodeScope, ULONG* bytesReturned) {
    if (!property) return E_POINTER;
    // The property is copied into a local KSP_NODE, so its fields are read without casting the
    // caller's pointer.
    if (propertyLength != sizeof(KSP_NODE)) return E_INVALIDARG;
    KSP_NODE node;
    std::memcpy(&node, property, sizeof node);
    auto* bytes = static_cast<uint8_t*>(data);

    Request request;
    request.selector = node.Property.Id;
    request.flags = node.Property.Flags;
    request.nodeId = node.NodeId;

    std::function<void(int, const Request&)> hook;
    int index;
    {
        std::lock_guard lock(m_mutex);
        // With trace, hook and plan all off, sent and reply stay empty.
        const bool keepBytes = m_tracing || m_hook || m_plan;
        if (bytes && keepBytes) request.sent.assign(bytes, bytes + dataLength);
        index = m_count++;
        HRESULT injected = S_OK;
        for (const auto& [at, status] : m_failures)
            if (at == index) injected = status;
        // Precedence runs unplug, injected failure, armed corruption, then plan; the plan is not
        // asked when an earlier fault applies.
        if (m_unplugged || (m_unplugAt >= 0 && index >= m_unplugAt)) {
            request.status = kUnpluggedStatus;
        } else if (injected != S_OK) {
            request.status = injected;
        } else {
            auto corrupt = std::find_if(m_corruptions.begin(), m_corruptions.end(),
                                        [&](const auto& c) { return c.index == index; });
            if (corrupt != m_corruptions.end())
                request.status = ExecuteCorrupted(node, bytes, dataLength, nodeScope, corrupt->what,
                                                  corrupt->seed);
            else if (m_plan)
                request.status = ExecutePlanned(node, bytes, dataLength, nodeScope,
                                                m_plan(index, request), bytesReturned);
            else
                request.status = Execute(node, bytes, dataLength, nodeScope);
        }
        // Only successful gets record a reply, always at full buffer length, even after a short
        // planned reply.
        if (request.IsGet() && bytes && request.status == S_OK && keepBytes)
            request.reply.assign(bytes, bytes + dataLength);
        if (m_tracing) m_trace.push_back(request);
        // Copied under the lock and called after unlocking, so a hook may call back into the
        // camera without deadlocking on the non-recursive mutex.
        hook = m_hook;
    }
    if (hook) hook(index, request);
    return request.status;
}

// Tried in order status, corrupt, replyAt2, replyBytes; only the first that applies takes effect.
HRESULT Camera::ExecutePlanned(const KSP_NODE& node, uint8_t* data, ULONG length, ULONG nodeScope,
                               const PlannedFault& fault, ULONG* bytesReturned) {
    if (fault.status != S_OK) return fault.status;
    if (fault.corrupt)
        return ExecuteCorrupted(node, data, length, nodeScope, fault.corruption, fault.seed);
    const bool get = (node.Property.Flags & KSPROPERTY_TYPE_GET) != 0;
    // replyAt2 applies only to a four-byte register get, overwriting the value byte after a
    // successful read.
    if (get && data && fault.replyAt2 >= 0 && node.Property.Id == 1 && length == 4) {
        const HRESULT hr = Execute(node, data, length, nodeScope);
        if (hr == S_OK) data[2] = static_cast<uint8_t>(fault.replyAt2);
        return hr;
    }
    if (!get || !data || fault.replyBytes < 0 || static_cast<ULONG>(fault.replyBytes) >= length)
        return Execute(node, data, length, nodeScope);
    // A short reply: the rest of the host's buffer stays as it was.
    std::vector<uint8_t> reply(data, data + length);
    const HRESULT hr = Execute(node, reply.data(), length, nodeScope);
    if (hr != S_OK) return hr;
    // Example: replyBytes 5 on an 11-byte flash get copies bytes 0 to 4, keeps the host's bytes 5
    // to 10 and reports 5 bytes.
    std::copy_n(reply.begin(), fault.replyBytes, data);
    if (bytesReturned) *bytesReturned = static_cast<ULONG>(fault.replyBytes);
    return hr;
}

// Field corruptions change only sets, on a copy, so the host's buffer and traced bytes keep the
// original while the controller acts on the changed one.
HRESULT Camera::ExecuteCorrupted(const KSP_NODE& node, uint8_t* data, ULONG length, ULONG nodeScope,
                                 Corruption what, uint32_t seed) {
    const bool set = (node.Property.Flags & KSPROPERTY_TYPE_SET) != 0;
    if (what != Corruption::Data) {
        if (!set || !data) return Execute(node, data, length, nodeScope);
        std::vector<uint8_t> arrived(data, data + length);
        CorruptField(node.Property.Id, arrived.data(), length, what, seed);
        return Execute(node, arrived.data(), length, nodeScope);
    }
    const Carried carried = CarriedData(node.Property.Id, set, data, length);
    if (carried.count == 0) return Execute(node, data, length, nodeScope);
    if (!set) {
        const HRESULT hr = Execute(node, data, length, nodeScope);
        // A get is corrupted on its way back, after a successful execution.
        if (hr == S_OK) FlipBit(data, carried, seed);
        return hr;
    }
    // The host's buffer stays as sent; the changed copy is what the controller gets.
    std::vector<uint8_t> arrived(data, data + length);
    FlipBit(arrived.data(), carried, seed);
    return Execute(node, arrived.data(), length, nodeScope);
}

HRESULT Camera::Execute(const KSP_NODE& node, uint8_t* data, ULONG length, ULONG nodeScope) {
    if (!(node.Property.Set == PROPSETID_CAMERA_XU) || node.Reserved != 0) return E_INVALIDARG;
    const ULONG flags = node.Property.Flags;
    const ULONG selector = node.Property.Id;

    // A set-support query needs a node instance whose scope equals NodeId and lies within nodes,
    // with selector 0 and no data; it returns that node's queryStatus.
    if (flags == (KSPROPERTY_TYPE_SETSUPPORT | KSPROPERTY_TYPE_TOPOLOGY)) {
        if (nodeScope == 0xFFFFFFFF || node.NodeId != nodeScope || nodeScope >= nodes.size())
            return kNoSuchNodeStatus;
        if (selector != 0 || length != 0 || data) return E_INVALIDARG;
        return nodes[nodeScope].queryStatus;
    }
    // Flags must match exactly, so any extra flag bit is rejected.
    const bool set = flags == (KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY);
    const bool get = flags == (KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY);
    if (!set && !get) return E_INVALIDARG;
    if (!Contains(requestNodeIds, node.NodeId)) return kNoSuchNodeStatus;
    if (!data) return E_POINTER;

    switch (selector) {
    case 1: { // controller register
        if (length != 4) return E_INVALIDARG;
        // A get returns the latch of the last successful set, not a fresh read.
        if (get) {
            std::memcpy(data, m_registerLatch.data(), 4);
            return S_OK;
        }
        // Little-endian address: {0x1F, 0x10, x, 0xFF} reads register 0x101F and latches {0x1F,
        // 0x10, value, 0}.
        const uint16_t address = static_cast<uint16_t>(data[0] | data[1] << 8);
        if (data[3] == 0xFF) {
            uint8_t value = 0;
            if (!controller.ReadRegister(address, &value)) return kStallStatus;
            m_registerLatch = {data[0], data[1], value, 0};
        } else if (data[3] == 0x00) {
            if (!controller.WriteRegister(address, data[2])) return kStallStatus;
            m_registerLatch = {data[0], data[1], data[2], 0};
        } else {
            return E_INVALIDARG;
        }
        return S_OK;
    }
    case 4: { // controller memory
        if (length != 12) return E_INVALIDARG;
        if (get) {
            std::memcpy(data, m_memoryLatch.data(), 12);
            return S_OK;
        }
        const uint16_t address = static_cast<uint16_t>(data[0] | data[1] << 8);
        // memoryReplyCount overrides only the reported count; at most nine bytes are filled.
        const uint8_t count = memoryReplyCount >= 0 ? static_cast<uint8_t>(memoryReplyCount)
                                                    : std::min<uint8_t>(data[2], 9);
        // Cleared on each set, so bytes past the count read zero; {0x00, 0x20, 4} latches memory
        // 0x2000 to 0x2003 in bytes 3 to 6.
        m_memoryLatch.assign(12, 0);
        m_memoryLatch[0] = data[0];
        m_memoryLatch[1] = data[1];
        m_memoryLatch[2] = count;
        for (int i = 0; i < 9 && i < count; ++i)
            m_memoryLatch[3 + i] = controller.ReadMemory(static_cast<uint16_t>(address + i));
        return S_OK;
    }
    case 3: { // eight-byte flash transfer
        if (length != 11) return E_INVALIDARG;
        if (get) {
            std::memcpy(data, m_flashLatch.data(), 11);
            return S_OK;
        }
        const uint8_t control = data[2];
        if ((control & 0x08) == 0) return E_INVALIDARG;
        const uint32_t address =
            static_cast<uint32_t>(data[0] | data[1] << 8) | ((control & 0x10) ? 0x10000u : 0u);
        // {0x00, 0x01, 0x98} reads eight bytes at 0x10100 into latch bytes 3 to 10; a write leaves
        // the latch as it is, so a later get returns the last read.
        if (control & 0x80) {
            m_flashLatch.assign(data, data + 3);
            m_flashLatch.resize(11);
            controller.ReadFlash8(address, m_flashLatch.data() + 3);
        } else {
            controller.WriteFlash8(address, data + 3);
        }
        return S_OK;
    }
    // An unknown selector answers like a node without the extension unit.
    default:
        return kNoSuchNodeStatus;
    }
}

} // namespace sim
