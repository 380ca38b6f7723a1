/*
 * Builds the test doubles for the Linux back ends. SysfsFixture writes files and symlinks under a
 * temporary root in the shape of sysfs: a USB device, its interface directories, video4linux nodes
 * and their class entries. FakeKernel maps fds to node paths and keeps one FakeNode per path;
 * Open, QueryCap and CtrlQuery return negative errnos on failure. CtrlQuery runs Answer under the
 * mutex, and Answer either fails, serves the value stored in the FakeControl, or returns 1. On 1,
 * the request goes to the node's sim::Camera after the lock is released. Every control query is
 * logged in m_queries with its final result.
 */
#include "fake_kernel.h"

#include <linux/usb/video.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace uvc_test {
namespace {

namespace fs = std::filesystem;

constexpr char kController[] = "/sys/devices/pci0000:00/0000:00:14.0/usb1";

std::string InterfaceDir(const std::string& port, int number) {
    // For port "1-1" and interface 0 this gives ".../usb1/1-1/1-1:1.0".
    return SysfsFixture::UsbPath(port) + "/" + port + ":1." + std::to_string(number);
}

// What a status of the simulated camera looks like after uvcvideo. A camera pulled out during
// the request breaks the transfer; any other failure is a stall, reported as an invalid control
// as the gadget camera reports it to the real driver.
int ErrnoOf(HRESULT status) {
    // S_OK gives 0 and an unplugged camera gives EPROTO. Every other status goes through code 0x06
    // and so gives EIO.
    if (status == S_OK) return 0;
    if (status == sim::kUnpluggedStatus) return EPROTO;
    return ErrnoOfStall(kInvalidControl);
}

} // namespace

int ErrnoOfStall(uint8_t code) {
    switch (code) {
    case 0x01: // not ready
        return EBUSY;
    case 0x02: // wrong state
        return EACCES;
    case 0x03: // power
        return EREMOTE;
    case 0x04: // out of range
        return ERANGE;
    case 0x05: // invalid unit
    case 0x06: // invalid control
    case 0x07: // invalid request
        return EIO;
    case 0x08: // invalid value within range
        return EINVAL;
    default: // none, or reserved
        return EPIPE;
    }
}

SysfsFixture::SysfsFixture() {
    std::string pattern = (fs::temp_directory_path() / "cu-sysfs-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place. canonical resolves the temporary path, so later links
    // and lookups use the same resolved root.
    if (mkdtemp(pattern.data())) m_root = fs::canonical(pattern).string();
    fs::create_directories(m_root + "/sys/class/video4linux");
    fs::create_directories(m_root + "/sys/bus/usb/drivers/uvcvideo");
    fs::create_directories(m_root + "/dev");
}

SysfsFixture::~SysfsFixture() {
    std::error_code ignored;
    // An empty root means mkdtemp failed, so there is nothing to remove.
    if (!m_root.empty()) fs::remove_all(m_root, ignored);
}

std::string SysfsFixture::UsbPath(const std::string& port) {
    return std::string(kController) + "/" + port;
}

void SysfsFixture::Write(const std::string& path, const std::string& content) const {
    // Parent directories are made first, so any path can be written in one call.
    fs::create_directories(fs::path(m_root + path).parent_path());
    std::ofstream(m_root + path, std::ios::binary) << content;
}

void SysfsFixture::Link(const std::string& link, const std::string& target) const {
    fs::create_directories(fs::path(m_root + link).parent_path());
    // Both ends are prefixed with the root, so the link points inside the fixture tree.
    fs::create_directory_symlink(m_root + target, m_root + link);
}

void SysfsFixture::AddUsbDevice(const std::string& port, const std::vector<uint8_t>& bytes) {
    Write(UsbPath(port) + "/descriptors", std::string(bytes.begin(), bytes.end()));
    Write(UsbPath(port) + "/bConfigurationValue", "1\n");
}

void SysfsFixture::AddNode(const std::string& name, const std::string& port, int interfaceNumber,
                           const std::string& driver, int index, const std::string& title) {
    const std::string interfaceDir = InterfaceDir(port, interfaceNumber);
    char number[8];
    // The number is two hex digits and a newline: 0 gives "00\n" and 10 gives "0a\n".
    std::snprintf(number, sizeof number, "%02x\n", interfaceNumber);
    Write(interfaceDir + "/bInterfaceNumber", number);
    fs::create_directories(m_root + "/sys/bus/usb/drivers/" + driver);
    // A capture node and a metadata node share one interface. The driver link is made only once,
    // because creating an existing symlink throws.
    if (!fs::exists(m_root + interfaceDir + "/driver"))
        Link(interfaceDir + "/driver", "/sys/bus/usb/drivers/" + driver);
    const std::string nodeDir = interfaceDir + "/video4linux/" + name;
    Write(nodeDir + "/name", title + "\n");
    Write(nodeDir + "/index", std::to_string(index) + "\n");
    Link(nodeDir + "/device", interfaceDir);
    Link("/sys/class/video4linux/" + name, nodeDir);
    Write("/dev/" + name, "");
}

void SysfsFixture::RemoveNode(const std::string& name) {
    std::error_code ignored;
    const fs::path link = m_root + "/sys/class/video4linux/" + name;
    // The class entry is resolved before it is removed, since it cannot be followed afterwards. On
    // error, dir is empty and only the link and the /dev file go.
    const fs::path dir = fs::canonical(link, ignored);
    fs::remove(link, ignored);
    if (!dir.empty()) fs::remove_all(dir, ignored);
    fs::remove(m_root + "/dev/" + name, ignored);
}

std::map<uint8_t, FakeControl> CameraControls() {
    // Selectors 1 to 4 have request lengths 4, 8, 11 and 12.
    return {{1, Control(4)}, {2, Control(8)}, {3, Control(11)}, {4, Control(12)}};
}

FakeNode& FakeKernel::Node(const std::string& path) {
    std::lock_guard lock(m_mutex);
    // operator[] makes a default node on first use. The reference is used after the lock is
    // released, which works because std::map insertions leave existing references in place.
    return m_nodes[path];
}

void FakeKernel::Unplug(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_nodes[path].unplugged = true;
}

// The caller holds m_mutex.
FakeNode* FakeKernel::NodeOf(int fd) {
    auto it = m_open.find(fd);
    if (it == m_open.end()) return nullptr;
    return &m_nodes[it->second];
}

int FakeKernel::Open(const std::string& path) {
    std::lock_guard lock(m_mutex);
    auto it = m_nodes.find(path);
    // ENOENT unless the path has a FakeNode and Exists accepts it. Then unplugged gives ENODEV,
    // and then any set openError is returned.
    if (it == m_nodes.end() || !Exists(path)) return -ENOENT;
    if (it->second.unplugged) return -ENODEV;
    if (it->second.openError) return -it->second.openError;
    // Fds start at 100 and only count up, so a closed fd is never handed out again.
    const int fd = m_nextFd++;
    m_open[fd] = path;
    return fd;
}

void FakeKernel::Close(int fd) {
    std::lock_guard lock(m_mutex);
    m_open.erase(fd);
}

int FakeKernel::QueryCap(int fd, v4l2_capability* caps) {
    std::lock_guard lock(m_mutex);
    FakeNode* node = NodeOf(fd);
    if (!node) return -EBADF;
    if (node->unplugged) return -ENODEV;
    *caps = {};
    std::strncpy(reinterpret_cast<char*>(caps->driver), node->driver.c_str(), sizeof caps->driver);
    std::strncpy(reinterpret_cast<char*>(caps->card), node->card.c_str(), sizeof caps->card);
    caps->device_caps = node->deviceCaps;
    caps->capabilities =
        node->deviceCaps | V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_DEVICE_CAPS;
    return 0;
}

int FakeKernel::CtrlQuery(int fd, uvc_xu_control_query* query) {
    std::shared_ptr<sim::Camera> camera;
    KSP_NODE request{};
    // scope stays 0xFFFFFFFF for SET_CUR and GET_CUR. The other forwarded queries set it to the
    // unit's node.
    ULONG scope = 0xFFFFFFFF;
    QueryRecord record;
    {
        std::lock_guard lock(m_mutex);
        FakeNode* node = NodeOf(fd);
        if (!node) return -EBADF;
        record = {m_open[fd], query->unit, query->selector, query->query, query->size, {}, 0};
        // The caller's buffer is copied before the request, so the record holds the data as passed
        // in.
        if (query->data) record.data.assign(query->data, query->data + query->size);
        record.result = Answer(*node, query);
        // A request the driver lets through reaches the camera, outside the lock.
        if (record.result == 1) {
            // The shared_ptr copy keeps the camera alive after the lock is released.
            camera = node->camera;
            request.Property.Set = PROPSETID_CAMERA_XU;
            request.Property.Id = query->selector;
            // If the unit has no mapping, operator[] inserts node id 0.
            request.NodeId = node->nodeOfUnit[query->unit];
            if (query->query == UVC_SET_CUR)
                request.Property.Flags = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY;
            else if (query->query == UVC_GET_CUR)
                request.Property.Flags = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY;
            else {
                // The simulated camera answers set support per node, asked with the probe
                // selector.
                request.Property.Flags = KSPROPERTY_TYPE_SETSUPPORT | KSPROPERTY_TYPE_TOPOLOGY;
                request.Property.Id = 0;
                scope = request.NodeId;
            }
        }
    }
    if (camera) {
        // GET_INFO sends no buffer. On success the fake writes 0x03 itself.
        const bool info = query->query == UVC_GET_INFO;
        const HRESULT status =
            camera->Handle(&request.Property, sizeof request, info ? nullptr : query->data,
                           info ? 0 : query->size, scope);
        // The camera's status replaces the 1 that Answer returned.
        record.result = -ErrnoOf(status);
        if (info && status == S_OK) query->data[0] = 0x03;
    }
    // The record is appended under the lock again, so records follow the order in which queries
    // complete.
    std::lock_guard lock(m_mutex);
    m_queries.push_back(record);
    return record.result;
}

// uvcvideo's checks, in its order; 1 when the request goes on to the camera.
int FakeKernel::Answer(FakeNode& node, uvc_xu_control_query* query) {
    // The checks run in this order: unplugged, unit, selector, query type, size, GET/SET bits,
    // injected failures, stalls, then a null buffer. For example, GET_CUR with size 4 on a control
    // of length 8 gives ENOBUFS and leaves the queued failures untouched.
    if (node.unplugged) return -ENODEV;
    auto unit = node.units.find(query->unit);
    if (unit == node.units.end()) return -ENOENT;
    auto control = unit->second.find(query->selector);
    if (control == unit->second.end()) return -ENOENT;
    FakeControl& c = control->second;
    uint16_t size = 0;
    switch (query->query) {
    case UVC_SET_CUR:
    case UVC_GET_CUR:
        size = c.length;
        break;
    case UVC_GET_LEN:
        size = 2;
        break;
    case UVC_GET_INFO:
        size = 1;
        break;
    default:
        return -EINVAL;
    }
    if (query->size != size) return -ENOBUFS;
    // Bit 0 of info allows GET and bit 1 allows SET.
    if ((query->query == UVC_SET_CUR && !(c.info & 0x02)) ||
        (query->query == UVC_GET_CUR && !(c.info & 0x01)))
        return -EBADRQC;
    // Each queued errno is used by one query that passes the earlier checks. Failures are used up
    // before stalls.
    if (!node.failures.empty()) {
        const int error = node.failures.front();
        node.failures.pop_front();
        return -error;
    }
    if (!node.stalls.empty()) {
        const uint8_t code = node.stalls.front();
        node.stalls.pop_front();
        return -ErrnoOfStall(code);
    }
    if (!query->data) return -EFAULT;
    // With a camera attached, the stored value is left untouched and the request goes on.
    if (node.camera) return 1;
    // The value is zero-filled to the control's length on first use.
    c.value.resize(c.length);
    switch (query->query) {
    case UVC_SET_CUR:
        std::memcpy(c.value.data(), query->data, c.length);
        break;
    case UVC_GET_CUR:
        std::memcpy(query->data, c.value.data(), c.length);
        break;
    case UVC_GET_LEN:
        // The length is written little-endian.
        query->data[0] = static_cast<uint8_t>(c.length);
        query->data[1] = static_cast<uint8_t>(c.length >> 8);
        break;
    default:
        // Only GET_INFO reaches this branch, because the other query types returned earlier.
        query->data[0] = c.info;
        break;
    }
    return 0;
}

std::vector<QueryRecord> FakeKernel::Queries() const {
    std::lock_guard lock(m_mutex);
    return m_queries;
}

int FakeKernel::OpenDescriptors() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_open.size());
}

} // namespace uvc_test
