// The UVC gadget function's V4L2 node, from the device side: its setup and data events, and
// the answers to them. The gadget connects to the host once a process listens for setups.
#pragma once
#include "sim/gadget/camera_function.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim::gadget {

// The first /dev/video* node whose driver is the UVC gadget's; empty when there is none.
std::string FindGadgetNode();

struct Event {
    enum Kind { None, Setup, Data, Connect, Disconnect, Other };
    Kind kind = None;
    gadget::Setup setup;
    std::vector<uint8_t> data;
};

class UvcGadget {
public:
    UvcGadget() = default;
    ~UvcGadget();
    UvcGadget(const UvcGadget&) = delete;
    UvcGadget& operator=(const UvcGadget&) = delete;

    // Opens the node and listens for its events; false with `error` set on failure.
    bool Open(const std::string& path, std::string* error);
    void Close();

    // Waits up to `timeoutMs` for one event. False when the node is gone or failed; a wait that
    // ends without an event gives kind None.
    bool Next(int timeoutMs, Event* event);
    bool Reply(const std::vector<uint8_t>& data);
    bool AcceptData(uint16_t length);
    bool Stall();

private:
    int m_fd = -1;
};

} // namespace sim::gadget
