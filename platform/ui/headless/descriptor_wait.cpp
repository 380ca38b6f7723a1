/*
 * Waits on the watched descriptors plus the read end of a self-pipe. The pipe is made on the first
 * Watch, and Wake writes one byte into it from any thread. Wait drains the pipe and runs the
 * handler of each descriptor that became readable. Without <poll.h>, every call does nothing and
 * Watch and Wait return false.
 */
#include "platform/ui/headless/descriptor_wait.h"

#if __has_include(<poll.h>)
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

namespace ui::headless {

DescriptorWait::~DescriptorWait() {
    if (m_wakeRead >= 0) ::close(m_wakeRead);
    // The write end is swapped to -1 before it is closed, so a later Wake finds it gone and
    // returns.
    if (const int fd = m_wakeWrite.exchange(-1); fd >= 0) ::close(fd);
}

bool DescriptorWait::Watch(int fd, std::function<void()> ready) {
    if (m_wakeRead < 0) {
        int ends[2];
        // Non-blocking, so Wake never blocks on a full pipe and the drain loop stops once the pipe
        // is empty; close-on-exec keeps both ends out of child processes.
        if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return false;
        m_wakeRead = ends[0];
        m_wakeWrite.store(ends[1]);
    }
    // Watching the same descriptor again replaces its handler.
    m_watches[fd] = std::move(ready);
    return true;
}

void DescriptorWait::Unwatch(int fd) {
    m_watches.erase(fd);
}

void DescriptorWait::Wake() {
    const int fd = m_wakeWrite.load();
    if (fd < 0) return;
    const char byte = 1;
    // A full pipe already holds a wake.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
}

bool DescriptorWait::Wait(std::chrono::milliseconds limit) {
    // Slot 0 is the wake pipe; watched descriptors follow in map order.
    std::vector<pollfd> fds{{m_wakeRead, POLLIN, 0}};
    for (const auto& [fd, ready] : m_watches) fds.push_back({fd, POLLIN, 0});
    const int n = ::poll(fds.data(), fds.size(), static_cast<int>(limit.count()));
    // Zero means the limit ran out, so the result is false; a negative result, such as an
    // interrupted poll, returns true so the caller does not take it as a timeout.
    if (n <= 0) return n < 0; // interrupted: the loop looks again
    if (fds[0].revents) {
        char drain[64];
        // Reads until the pipe is empty, so several wakes count as one.
        while (::read(m_wakeRead, drain, sizeof drain) > 0) {
        }
    }
    for (size_t i = 1; i < fds.size(); ++i) {
        if (!fds[i].revents) continue;
        auto it = m_watches.find(fds[i].fd);
        // A handler may have ended another's watch.
        if (it == m_watches.end()) continue;
        // A copy, so the handler may unwatch its own descriptor.
        const std::function<void()> ready = it->second;
        ready();
    }
    return true;
}

} // namespace ui::headless

#else

namespace ui::headless {

DescriptorWait::~DescriptorWait() = default;
bool DescriptorWait::Watch(int, std::function<void()>) {
    return false;
}
void DescriptorWait::Unwatch(int) {}
void DescriptorWait::Wake() {}
bool DescriptorWait::Wait(std::chrono::milliseconds) {
    return false;
}

} // namespace ui::headless

#endif
