// The kernel as the Linux back ends see it, without hardware: a fixture tree of /sys and /dev in
// a temporary directory, and a kernel that answers open and the two ioctls as uvcvideo does.
// An extension unit's requests either reach a simulated camera (set, get, and GET_INFO as the
// camera's set-support answer on the unit's node) or keep their values in the fake. A request the
// camera fails is a stall whose request error code uvcvideo turns into an errno.
#pragma once
#include "platform/ks/linux/kernel.h"
#include "sim/camera.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace uvc_test {

// /sys and /dev of a machine, under a temporary root.
class SysfsFixture {
public:
    SysfsFixture();
    ~SysfsFixture();
    SysfsFixture(const SysfsFixture&) = delete;
    SysfsFixture& operator=(const SysfsFixture&) = delete;

    const std::string& Root() const { return m_root; }
    // A USB device at `port` ("1-1") with its raw descriptors and active configuration 1.
    void AddUsbDevice(const std::string& port, const std::vector<uint8_t>& descriptors);
    // A video node of interface `interfaceNumber` of the device at `port`, bound to `driver`;
    // `index` is the node's index within its interface (uvcvideo: 0 capture, 1 metadata).
    void AddNode(const std::string& name, const std::string& port, int interfaceNumber,
                 const std::string& driver = "uvcvideo", int index = 0,
                 const std::string& title = "USB Camera");
    // The node and its class entry go, as on an unplug.
    void RemoveNode(const std::string& name);
    // The sysfs path of the device at `port`, as the kernel names it.
    static std::string UsbPath(const std::string& port);
    void Write(const std::string& path, const std::string& content) const;

private:
    void Link(const std::string& link, const std::string& target) const;
    std::string m_root;
};

struct FakeControl {
    uint16_t length = 0;
    uint8_t info = 0x03; // GET_INFO: GET and SET supported
    std::vector<uint8_t> value;
};

struct FakeNode {
    int openError = 0; // errno for open; 0: opens
    std::string driver = "uvcvideo";
    std::string card = "USB Camera";
    uint32_t deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    // Extension units by bUnitID, their controls by selector, as the descriptors declare them.
    std::map<uint8_t, std::map<uint8_t, FakeControl>> units;
    // The device behind the extension units; its requests carry the unit's topology node.
    std::shared_ptr<sim::Camera> camera;
    std::map<uint8_t, ULONG> nodeOfUnit;
    bool unplugged = false;
    std::deque<int> failures; // errnos for the next queries
    // Request error codes with which the camera stalls the next queries that reach it.
    std::deque<uint8_t> stalls;
};

inline FakeControl Control(uint16_t length) {
    FakeControl c;
    c.length = length;
    return c;
}

// Request error codes a camera reports after a stall.
constexpr uint8_t kNotReady = 0x01;
constexpr uint8_t kInvalidControl = 0x06;
constexpr uint8_t kInvalidRequest = 0x07;

// The errno uvcvideo gives for a stall whose request error code is `code`.
int ErrnoOfStall(uint8_t code);

// The controls of the camera's extension unit with the lengths of its requests.
std::map<uint8_t, FakeControl> CameraControls();

struct QueryRecord {
    std::string node;
    uint8_t unit = 0;
    uint8_t selector = 0;
    uint8_t query = 0;
    uint16_t size = 0;
    std::vector<uint8_t> data; // as passed in
    int result = 0;
};

class FakeKernel final : public kernel::Kernel {
public:
    explicit FakeKernel(const SysfsFixture& fixture) : Kernel(fixture.Root()) {}

    FakeNode& Node(const std::string& path); // "/dev/video0"
    // The node is gone: opens and every request answer ENODEV.
    void Unplug(const std::string& path);

    int Open(const std::string& path) override;
    void Close(int fd) override;
    int QueryCap(int fd, v4l2_capability* caps) override;
    int CtrlQuery(int fd, uvc_xu_control_query* query) override;

    std::vector<QueryRecord> Queries() const;
    int OpenDescriptors() const;

private:
    int Answer(FakeNode& node, uvc_xu_control_query* query);
    FakeNode* NodeOf(int fd);

    mutable std::mutex m_mutex;
    std::map<std::string, FakeNode> m_nodes;
    std::map<int, std::string> m_open;
    int m_nextFd = 100;
    std::vector<QueryRecord> m_queries;
};

} // namespace uvc_test
