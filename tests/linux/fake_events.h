// A udev monitor in a test: events a test emits from any thread, with a pipe whose read end is
// the descriptor the dialog loop watches.
#pragma once
#include "platform/notify/linux/removal_monitor.h"

#include <fcntl.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <mutex>

namespace uvc_test {

class FakeEvents {
public:
    FakeEvents() {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
            m_read = ends[0];
            m_write = ends[1];
        }
    }
    ~FakeEvents() {
        ::close(m_read);
        ::close(m_write);
    }
    FakeEvents(const FakeEvents&) = delete;
    FakeEvents& operator=(const FakeEvents&) = delete;

    void Emit(notify::udev::DeviceEvent event) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_write, &byte, 1);
    }

    // The source the monitor takes; it reads these events.
    std::unique_ptr<notify::udev::EventSource> Source();

private:
    std::mutex m_mutex;
    std::deque<notify::udev::DeviceEvent> m_events;
    int m_read = -1;
    int m_write = -1;

    class Reader final : public notify::udev::EventSource {
    public:
        explicit Reader(FakeEvents& events) : m_events(events) {}
        int Descriptor() const override { return m_events.m_read; }
        std::optional<notify::udev::DeviceEvent> Receive() override {
            std::lock_guard lock(m_events.m_mutex);
            if (m_events.m_events.empty()) return std::nullopt;
            char byte;
            [[maybe_unused]] const ssize_t n = ::read(m_events.m_read, &byte, 1);
            notify::udev::DeviceEvent event = std::move(m_events.m_events.front());
            m_events.m_events.pop_front();
            return event;
        }

    private:
        FakeEvents& m_events;
    };
};

inline std::unique_ptr<notify::udev::EventSource> FakeEvents::Source() {
    return std::make_unique<Reader>(*this);
}

} // namespace uvc_test
