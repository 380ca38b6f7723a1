/*
 * Implements the kernel seam. Every file path gets the kernel's root put in front before it
 * reaches the file system, and the two ioctls answer 0 or -errno. A process-wide atomic pointer
 * chooses which Kernel the back ends get: Current returns the installed one, or a real kernel with
 * an empty root when none is installed. ScopedKernel swaps its kernel in and puts the previous one
 * back when destroyed, so nested scopes must end in the reverse order they began.
 */
#include "platform/ks/linux/kernel.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kernel {
namespace {

namespace fs = std::filesystem;

Kernel& RealKernel() {
    static Kernel* real = new Kernel(); // workers may still use it while the process exits
    return *real;
}

std::atomic<Kernel*> g_current{nullptr};

int Ioctl(int fd, unsigned long request, void* argument) {
    // ioctl gives -1 and sets errno, which is read at once, before any other call can change it.
    return ::ioctl(fd, request, argument) < 0 ? -errno : 0;
}

} // namespace

// Trailing slashes are stripped so that "/tmp/fixture/" plus "/sys/x" becomes "/tmp/fixture/sys/x"
// rather than a path with "//".
Kernel::Kernel(std::string root) : m_root(std::move(root)) {
    while (!m_root.empty() && m_root.back() == '/') m_root.pop_back();
}

int Kernel::Open(const std::string& path) {
    const int fd = ::open(Below(path).c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    return fd < 0 ? -errno : fd;
}

void Kernel::Close(int fd) {
    ::close(fd);
}

int Kernel::QueryCap(int fd, v4l2_capability* caps) {
    return Ioctl(fd, VIDIOC_QUERYCAP, caps);
}

int Kernel::CtrlQuery(int fd, uvc_xu_control_query* query) {
    return Ioctl(fd, UVCIOC_CTRL_QUERY, query);
}

std::optional<std::string> Kernel::ReadFile(const std::string& path) const {
    std::ifstream in(Below(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching end of file sets failbit, which is normal here; only badbit marks a read error.
    if (in.bad()) return std::nullopt;
    return content;
}

std::vector<std::string> Kernel::List(const std::string& path) const {
    std::vector<std::string> names;
    std::error_code error;
    // A read error stops the walk and keeps the names gathered so far. The sort is needed because
    // directory_iterator gives no defined order.
    for (fs::directory_iterator it(Below(path), error), end; !error && it != end;
         it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Kernel::Resolve(const std::string& path) const {
    std::error_code error;
    const fs::path resolved = fs::canonical(Below(path), error);
    if (error) return {};
    std::string text = resolved.string();
    if (!m_root.empty()) {
        std::error_code rootError;
        const std::string root = fs::canonical(m_root, rootError).string();
        // With root "/tmp/fixture", a resolved "/tmp/fixture/sys/devices/x" becomes
        // "/sys/devices/x"; a link that leads outside the root gives an empty result.
        if (rootError || text.compare(0, root.size(), root) != 0) return {};
        text.erase(0, root.size());
        if (text.empty()) text = "/";
    }
    return text;
}

bool Kernel::Exists(const std::string& path) const {
    std::error_code error;
    return fs::exists(Below(path), error);
}

Kernel& Current() {
    Kernel* kernel = g_current.load();
    return kernel ? *kernel : RealKernel();
}

// exchange returns the kernel that was installed before, which the destructor restores.
ScopedKernel::ScopedKernel(Kernel& kernel) : m_previous(g_current.exchange(&kernel)) {}

ScopedKernel::~ScopedKernel() {
    g_current.store(m_previous);
}

} // namespace kernel
