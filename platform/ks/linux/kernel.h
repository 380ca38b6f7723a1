// The one seam through which the Linux back ends reach the kernel: opening a V4L2 node, its two
// ioctls (VIDIOC_QUERYCAP, UVCIOC_CTRL_QUERY), and reads of sysfs. Programs use the real kernel,
// which is in place by default; tests install a fake that answers the ioctls as uvcvideo does and
// point the file reads at a fixture tree of /sys and /dev.
//
//     kernel::Kernel fake("/tmp/fixture"); // files below the fixture's root
//     kernel::ScopedKernel use(fake);       // the back ends use it until the scope ends
#pragma once
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <optional>
#include <string>
#include <vector>

namespace kernel {

class Kernel {
public:
    // Paths are absolute ("/sys/...", "/dev/..."); files are taken below `root` ("" = "/").
    explicit Kernel(std::string root = {});
    virtual ~Kernel() = default;
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    // open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC): a descriptor, or -errno.
    virtual int Open(const std::string& path);
    virtual void Close(int fd);
    // 0, or -errno.
    virtual int QueryCap(int fd, v4l2_capability* caps);
    virtual int CtrlQuery(int fd, uvc_xu_control_query* query);

    // The whole file; nullopt when it cannot be read.
    std::optional<std::string> ReadFile(const std::string& path) const;
    // The names in a directory, in name order; empty when it cannot be read.
    std::vector<std::string> List(const std::string& path) const;
    // The path with every link resolved, as the kernel names it (without the root); empty when
    // it does not exist.
    std::string Resolve(const std::string& path) const;
    bool Exists(const std::string& path) const;

protected:
    std::string Below(const std::string& path) const { return m_root + path; }

private:
    std::string m_root;
};

// The kernel the back ends use now.
Kernel& Current();

// Installs a kernel for the life of the scope (tests).
class ScopedKernel {
public:
    explicit ScopedKernel(Kernel& kernel);
    ~ScopedKernel();
    ScopedKernel(const ScopedKernel&) = delete;
    ScopedKernel& operator=(const ScopedKernel&) = delete;

private:
    Kernel* m_previous;
};

} // namespace kernel
