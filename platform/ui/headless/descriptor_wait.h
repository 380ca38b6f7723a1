// The headless loop's wait when descriptors are watched: poll on them and on a pipe that Wake
// writes to, so a device event and a call from a worker both end the wait.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <map>

namespace ui::headless {

class DescriptorWait {
public:
    DescriptorWait() = default;
    ~DescriptorWait();
    DescriptorWait(const DescriptorWait&) = delete;
    DescriptorWait& operator=(const DescriptorWait&) = delete;

    // False where descriptors cannot be polled.
    bool Watch(int fd, std::function<void()> ready);
    void Unwatch(int fd);
    bool Watching() const { return !m_watches.empty(); }

    // Any thread.
    void Wake();
    // Runs the handlers of the descriptors that became readable; false when the time ran out and
    // nothing happened.
    bool Wait(std::chrono::milliseconds limit);

private:
    std::map<int, std::function<void()>> m_watches;
    std::atomic<int> m_wakeWrite{-1};
    int m_wakeRead = -1;
};

} // namespace ui::headless
