/*
 * Finds the UVC gadget's V4L2 node and speaks its event protocol from the device side.
 * FindGadgetNode probes each /dev/video* entry's driver name. UvcGadget owns one descriptor: Open
 * subscribes it to the UVC events, and Next dequeues one event at a time, polling when none is
 * queued, and turns it into an Event. Reply, AcceptData and Stall then answer the pending setup
 * through one response ioctl. The descriptor is the only state: -1 means closed, and Next returns
 * false until Open has succeeded.
 */
#include "sim/gadget/uvc_gadget.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/g_uvc.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace sim::gadget {
namespace {

// Open subscribes to each of these; Next has no case of its own for STREAMON or STREAMOFF, so both
// reach it as Other.
constexpr uint32_t kEvents[] = {UVC_EVENT_CONNECT,   UVC_EVENT_DISCONNECT, UVC_EVENT_STREAMON,
                                UVC_EVENT_STREAMOFF, UVC_EVENT_SETUP,      UVC_EVENT_DATA};

// The length carries the answer. With data, the bytes are sent, copied only up to the size of the
// response buffer. Without data and with a positive length, the driver takes that many bytes from
// the host. With a negative length, the kernel's UVC function stalls the control endpoint.
bool Respond(int fd, int32_t length, const uint8_t* data) {
    uvc_request_data response{};
    response.length = length;
    if (data && length > 0)
        std::memcpy(response.data, data, std::min<size_t>(length, sizeof response.data));
    return ::ioctl(fd, UVCIOC_SEND_RESPONSE, &response) == 0;
}

} // namespace

// Entries come in readdir order, so "first" means directory order and not the lowest number. Nodes
// that cannot be opened or that fail the capability query are skipped, and each probe descriptor
// is closed before the next entry.
std::string FindGadgetNode() {
    DIR* dir = ::opendir("/dev");
    if (!dir) return {};
    std::string found;
    while (dirent* entry = ::readdir(dir)) {
        // Only the first five characters are compared, so "video0" and "video10" both pass.
        if (std::strncmp(entry->d_name, "video", 5) != 0) continue;
        const std::string path = std::string("/dev/") + entry->d_name;
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        v4l2_capability caps{};
        const bool gadget = ::ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0 &&
                            std::strcmp(reinterpret_cast<const char*>(caps.driver), "g_uvc") == 0;
        ::close(fd);
        if (gadget) {
            found = path;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

UvcGadget::~UvcGadget() {
    Close();
}

void UvcGadget::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

// Any earlier node is closed first. If a subscription fails, the node is closed again, so a
// half-subscribed descriptor is never kept; `error` must not be null.
bool UvcGadget::Open(const std::string& path, std::string* error) {
    Close();
    m_fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    for (uint32_t type : kEvents) {
        v4l2_event_subscription subscription{};
        subscription.type = type;
        if (::ioctl(m_fd, VIDIOC_SUBSCRIBE_EVENT, &subscription) != 0) {
            *error = path + ": cannot subscribe to the gadget's events: " + std::strerror(errno);
            Close();
            return false;
        }
    }
    return true;
}

// The event is cleared first, so every early return that gives true reports kind None. A poll
// interrupted by a signal, or a second dequeue that finds nothing, also counts as an empty wait.
bool UvcGadget::Next(int timeoutMs, Event* event) {
    *event = {};
    if (m_fd < 0) return false;
    v4l2_event v{};
    // An event already queued is taken without a wait (the data of a set follows its setup).
    if (::ioctl(m_fd, VIDIOC_DQEVENT, &v) != 0) {
        if (errno != ENOENT && errno != EAGAIN) return false;
        // V4L2 signals pending events with POLLPRI, not POLLIN.
        pollfd p{m_fd, POLLPRI, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0) return errno == EINTR;
        if (ready == 0) return true;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
        if (::ioctl(m_fd, VIDIOC_DQEVENT, &v) != 0) return errno == ENOENT || errno == EINTR;
    }
    const auto* uvc = reinterpret_cast<const uvc_event*>(&v.u.data);
    switch (v.type) {
    case UVC_EVENT_SETUP:
        event->kind = Event::Setup;
        event->setup.requestType = uvc->req.bRequestType;
        event->setup.request = uvc->req.bRequest;
        event->setup.value = uvc->req.wValue;
        event->setup.index = uvc->req.wIndex;
        event->setup.length = uvc->req.wLength;
        break;
    case UVC_EVENT_DATA: {
        event->kind = Event::Data;
        // A negative driver length becomes 0 bytes, and a longer one is cut to the event's buffer;
        // for example, -5 gives an empty `data`.
        const size_t length = std::min<size_t>(static_cast<size_t>(std::max(uvc->data.length, 0)),
                                               sizeof uvc->data.data);
        event->data.assign(uvc->data.data, uvc->data.data + length);
        break;
    }
    case UVC_EVENT_CONNECT:
        event->kind = Event::Connect;
        break;
    case UVC_EVENT_DISCONNECT:
        event->kind = Event::Disconnect;
        break;
    default:
        event->kind = Event::Other;
        break;
    }
    return true;
}

bool UvcGadget::Reply(const std::vector<uint8_t>& data) {
    return Respond(m_fd, static_cast<int32_t>(data.size()), data.data());
}

// A length with no bytes accepts a host-to-device data stage of that size; its bytes later arrive
// from Next as a Data event.
bool UvcGadget::AcceptData(uint16_t length) {
    return Respond(m_fd, length, nullptr);
}

bool UvcGadget::Stall() {
    return Respond(m_fd, -1, nullptr);
}

} // namespace sim::gadget
