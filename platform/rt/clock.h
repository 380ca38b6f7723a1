// Every wait of the system goes through this clock, so tests can run it in virtual time.
#pragma once
#include "platform/wintypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace rt {

class Clock {
public:
    virtual ~Clock() = default;
    virtual void SleepMs(DWORD ms) = 0;
    virtual uint64_t NowMs() = 0;
};

// The clock Sleep uses; a real one unless a test installed another.
Clock& CurrentClock();
void SetClock(Clock* clock); // nullptr restores the real clock

// Never blocks: each sleep advances the time and is counted. A hook may act at a sleep, for
// instance to pull the camera out during a pause.
class VirtualClock : public Clock {
public:
    void SleepMs(DWORD ms) override;
    uint64_t NowMs() override { return m_now.load(); }
    uint64_t SleepCount() const { return m_sleeps.load(); }
    uint64_t SleptMs() const { return m_now.load(); }
    void Reset();
    void SetHook(std::function<void(DWORD ms)> hook);

private:
    std::atomic<uint64_t> m_now{0};
    std::atomic<uint64_t> m_sleeps{0};
    std::mutex m_hookMutex;
    std::function<void(DWORD)> m_hook;
};

// Installs a virtual clock for the life of the scope.
class ScopedVirtualClock {
public:
    ScopedVirtualClock() { SetClock(&clock); }
    ~ScopedVirtualClock() { SetClock(nullptr); }
    ScopedVirtualClock(const ScopedVirtualClock&) = delete;
    ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;
    VirtualClock clock;
};

} // namespace rt

// The system's sleep.
void Sleep(DWORD ms);
