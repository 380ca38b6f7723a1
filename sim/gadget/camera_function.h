// The simulated camera behind a UVC gadget: answers the class requests that the gadget passes
// up (the extension unit's, the streaming probe and commit that the host's driver sends while
// binding, and the request error code it reads after a stall), stalls every other one, logs
// the extension-unit requests in the simulated camera's trace format, and injects the faults a
// scenario asks for at a given extension-unit request.
#pragma once
#include "sim/camera.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim::gadget {

// What the gadget is to do with a setup request.
struct Answer {
    enum Kind {
        Reply,      // send `data` (a get)
        AcceptData, // take `length` bytes of data, then call OnData (a set)
        Stall,
        Unbind, // disconnect the gadget instead of answering
    };
    Kind kind = Stall;
    std::vector<uint8_t> data;
    uint16_t length = 0;
};

struct Faults {
    // Zero-based index over the extension unit's SET_CUR and GET_CUR requests; -1: none.
    int stallAt = -1;
    int shortReplyAt = -1; // a GET_CUR answered with fewer bytes than asked for
    int unbindAt = -1;
    uint16_t shortReplyLength = 3;
};

// The fields of a USB setup packet, host byte order.
struct Setup {
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
};

// The gadget reports the streaming interface under this index, the control interface under 0.
constexpr uint8_t kStreamingInterface = 1;

class CameraFunction {
public:
    CameraFunction(std::shared_ptr<Camera> camera, uint8_t xuUnitId, Faults faults,
                   std::function<void(const std::string&)> log);

    Answer OnSetup(const Setup& setup);
    void OnData(const uint8_t* data, size_t length);

    // Extension-unit SET_CUR and GET_CUR requests seen so far.
    int RequestCount() const { return m_count; }

private:
    Answer ExtensionUnit(const Setup& setup);
    Answer Streaming(const Setup& setup);
    Answer Stall(uint8_t errorCode);
    HRESULT Execute(ULONG flags, unsigned selector, uint8_t* data, size_t length);

    std::shared_ptr<Camera> m_camera;
    uint8_t m_unit;
    Faults m_faults;
    std::function<void(const std::string&)> m_log;
    int m_count = 0;
    uint8_t m_errorCode = 0;
    int m_pendingSelector = -1; // extension-unit SET_CUR waiting for its data
    bool m_pendingStreaming = false;
    const std::vector<uint8_t> m_probe;
};

} // namespace sim::gadget
