/*
 * Answers the UVC class requests the gadget passes up. OnSetup takes the interface and entity from
 * wIndex and the selector from wValue's high byte. It routes each request to the streaming probe
 * and commit handler, the extension-unit handler or the request error code control, and stalls
 * anything else with a code the host can read afterwards. A SET_CUR runs in two steps: OnSetup
 * records what awaits data, and OnData, called with the data stage, carries it out. Each new setup
 * clears that record first. Extension-unit gets and sets reach the camera as topology property
 * requests of the camera XU property set on node 1.
 */
#include "sim/gadget/camera_function.h"

#include "sim/trace_text.h"

#include <algorithm>
#include <cstring>

namespace sim::gadget {
namespace {

// These are the UVC request codes; bit 7 set marks the GET requests.
constexpr uint8_t kSetCur = 0x01;
constexpr uint8_t kGetCur = 0x81;
constexpr uint8_t kGetMin = 0x82;
constexpr uint8_t kGetMax = 0x83;
constexpr uint8_t kGetLen = 0x85;
constexpr uint8_t kGetInfo = 0x86;
constexpr uint8_t kGetDef = 0x87;

constexpr uint8_t kDirectionIn = 0x80;
constexpr uint8_t kRequestErrorCodeControl = 0x02;
constexpr uint8_t kProbeControl = 0x01;
constexpr uint8_t kCommitControl = 0x02;

// Request error codes the host's driver reads after a stall.
constexpr uint8_t kInvalidControl = 0x06;
constexpr uint8_t kInvalidRequest = 0x07;

// The extension unit's controls and their data lengths.
uint16_t ControlLength(unsigned selector) {
    switch (selector) {
    case 1:
        return 4;
    case 3:
        return 11;
    case 4:
        return 12;
    default:
        return 0;
    }
}

// The one format and frame the gadget declares, and the payload the streaming endpoint takes.
std::vector<uint8_t> DefaultProbe() {
    std::vector<uint8_t> probe(48, 0);
    probe[0] = 0x01; // bmHint: frame interval fixed
    probe[2] = 1;    // bFormatIndex
    probe[3] = 1;    // bFrameIndex
    // The interval is in 100 ns units, so 333333 is 1/30 s. 640 x 360 pixels at two bytes each is
    // 460800 bytes per frame.
    const uint32_t interval = 333333, frameSize = 640 * 360 * 2, payload = 1024;
    std::memcpy(&probe[4], &interval, 4);
    std::memcpy(&probe[18], &frameSize, 4);
    std::memcpy(&probe[22], &payload, 4);
    return probe;
}

// This pads with zeros or truncates to wLength. For example, the 48-byte probe asked for with
// length 26 arrives as its first 26 bytes.
std::vector<uint8_t> Sized(std::vector<uint8_t> data, uint16_t length) {
    data.resize(length, 0);
    return data;
}

} // namespace

CameraFunction::CameraFunction(std::shared_ptr<Camera> camera, uint8_t xuUnitId, Faults faults,
                               std::function<void(const std::string&)> log)
    : m_camera(std::move(camera)), m_unit(xuUnitId), m_faults(faults), m_log(std::move(log)),
      m_probe(DefaultProbe()) {}

// The code is kept for the next GET_CUR of the request error code control.
Answer CameraFunction::Stall(uint8_t errorCode) {
    m_errorCode = errorCode;
    return {Answer::Stall, {}, 0};
}

Answer CameraFunction::OnSetup(const Setup& setup) {
    // A new setup abandons any set still waiting for data, so OnData ignores data that arrives
    // later.
    m_pendingSelector = -1;
    m_pendingStreaming = false;
    // wIndex carries the interface in its low byte and the entity id in its high byte. For
    // example, 0x0400 is entity 4 on interface 0.
    const uint8_t interface = setup.index & 0xFF;
    const uint8_t entity = setup.index >> 8;
    const uint8_t selector = setup.value >> 8;
    if (interface == kStreamingInterface) return Streaming(setup);
    if (entity == m_unit) return ExtensionUnit(setup);
    // Entity 0 addresses the interface itself. There, GET_INFO answers 0x01, meaning the error
    // code control supports GET only.
    if (entity == 0 && selector == kRequestErrorCodeControl) {
        if (setup.request == kGetCur) {
            // Reading the code does not change it.
            return {Answer::Reply, Sized({m_errorCode}, setup.length), 0};
        }
        if (setup.request == kGetInfo) return {Answer::Reply, Sized({0x01}, setup.length), 0};
    }
    return Stall(kInvalidControl);
}

Answer CameraFunction::Streaming(const Setup& setup) {
    const uint8_t selector = setup.value >> 8;
    if (selector != kProbeControl && selector != kCommitControl) return Stall(kInvalidControl);
    // A valid streaming selector clears the error code even if the request then stalls and sets a
    // new one.
    m_errorCode = 0;
    switch (setup.request) {
    case kSetCur:
        m_pendingStreaming = true;
        return {Answer::AcceptData, {}, setup.length};
    case kGetCur:
    case kGetMin:
    case kGetMax:
    case kGetDef:
        return {Answer::Reply, Sized(m_probe, setup.length), 0};
    case kGetInfo:
        // Info 0x03 means the control supports both GET and SET.
        return {Answer::Reply, Sized({0x03}, setup.length), 0};
    default:
        return Stall(kInvalidRequest);
    }
}

Answer CameraFunction::ExtensionUnit(const Setup& setup) {
    const uint8_t selector = setup.value >> 8;
    const uint16_t controlLength = ControlLength(selector);
    if (controlLength == 0) return Stall(kInvalidControl);
    if (setup.request == kGetInfo) {
        m_log(TraceLine('I', selector, nullptr, 0));
        m_errorCode = 0;
        return {Answer::Reply, Sized({0x03}, setup.length), 0};
    }
    if (setup.request == kGetLen) {
        m_log(TraceLine('L', selector, nullptr, 0));
        m_errorCode = 0;
        return {
            Answer::Reply,
            Sized({static_cast<uint8_t>(controlLength), static_cast<uint8_t>(controlLength >> 8)},
                  setup.length),
            0};
    }
    // The direction bit must agree with the request: a SET_CUR marked device-to-host or a GET_CUR
    // marked host-to-device is refused.
    const bool set = setup.request == kSetCur && (setup.requestType & kDirectionIn) == 0;
    const bool get = setup.request == kGetCur && (setup.requestType & kDirectionIn) != 0;
    if (!set && !get) return Stall(kInvalidRequest);

    // Only requests that get this far are counted, so fault indexes skip GET_INFO, GET_LEN and
    // invalid requests. The counter still advances when a fault or a length mismatch ends the
    // request.
    const int index = m_count++;
    const char kind = set ? 'S' : 'G';
    // Unbind is checked before stall, so when both name the same index the gadget disconnects.
    if (index == m_faults.unbindAt) {
        m_log(TraceLine(kind, selector, nullptr, 0) + " unbound");
        return {Answer::Unbind, {}, 0};
    }
    if (index == m_faults.stallAt) {
        m_log(TraceLine(kind, selector, nullptr, 0, true) + " stalled");
        return Stall(kInvalidControl);
    }
    // The data stage cannot be stalled once its data has come, so a wrong length stalls here.
    if (setup.length != controlLength) {
        m_log(TraceLine(kind, selector, nullptr, 0, true));
        return Stall(kInvalidRequest);
    }
    // A request that passes every check clears the code left by any earlier stall.
    m_errorCode = 0;
    if (set) {
        m_pendingSelector = selector;
        return {Answer::AcceptData, {}, setup.length};
    }
    // The reply starts zeroed at the control's length, and the camera fills it in place.
    std::vector<uint8_t> reply(setup.length, 0);
    const HRESULT status = Execute(KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY, selector,
                                   reply.data(), reply.size());
    if (status != S_OK) {
        m_log(TraceLine(kind, selector, nullptr, 0, true));
        return Stall(kInvalidControl);
    }
    // The reply is cut only after the camera has handled the get. With the default length 3, a
    // 12-byte control arrives as 3 bytes.
    if (index == m_faults.shortReplyAt) {
        reply.resize(std::min<size_t>(reply.size(), m_faults.shortReplyLength));
        m_log(TraceLine(kind, selector, reply.data(), reply.size()) + " short");
        return {Answer::Reply, reply, 0};
    }
    m_log(TraceLine(kind, selector, reply.data(), reply.size()));
    return {Answer::Reply, reply, 0};
}

void CameraFunction::OnData(const uint8_t* data, size_t length) {
    if (m_pendingStreaming) {
        // One format, one frame and one interval: whatever the host proposes, the camera's
        // own values stand, as its next GET_CUR shows.
        m_pendingStreaming = false;
        return;
    }
    // Data with no set waiting for it, for example after a stalled or abandoned SET_CUR, is
    // dropped.
    if (m_pendingSelector < 0) return;
    const unsigned selector = static_cast<unsigned>(m_pendingSelector);
    m_pendingSelector = -1;
    // The copy gives Execute a writable buffer, since the incoming data is const.
    std::vector<uint8_t> sent(data, data + length);
    // The status stage is the gadget's own: a refused set can only be logged.
    const HRESULT status =
        Execute(KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY, selector, sent.data(), sent.size());
    // The log shows the bytes as sent and flags the set when the camera refused it.
    m_log(TraceLine('S', selector, data, length, status != S_OK));
}

// This builds a KSP_NODE with the selector as the property id and hands the camera the whole
// node's size, as a node request carries it.
HRESULT CameraFunction::Execute(ULONG flags, unsigned selector, uint8_t* data, size_t length) {
    KSP_NODE node{};
    node.Property.Set = PROPSETID_CAMERA_XU;
    node.Property.Id = selector;
    node.Property.Flags = flags;
    node.NodeId = 1;
    return m_camera->Handle(&node.Property, sizeof node, data, static_cast<ULONG>(length), 1);
}

} // namespace sim::gadget
