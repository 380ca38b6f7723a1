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
    // False when the sleeping worker was abandoned before the pause had run its length.
    virtual bool SleepMs(DWORD ms) = 0;
    virtual uint64_t NowMs() = 0;
};

// The clock Sleep uses; a real one unless a test installed another.
Clock& CurrentClock();
void SetClock(Clock* clock); // nullptr restores the real clock

// Each sleep is counted and advances the time at once. A hook acts at the start of a pause, for
// instance to pull the camera out during it. A worker abandoned during its pause (in the hook or
// while the pause is held) ends the pause there: the time does not advance.
class VirtualClock : public Clock {
public:
    bool SleepMs(DWORD ms) override;
    uint64_t NowMs() override { return m_now.load(); }
    uint64_t SleepCount() const { return m_sleeps.load(); }
    uint64_t SleptMs() const { return m_now.load(); }
    void Reset();
    void SetHook(std::function<void(DWORD ms)> hook);
    // From now on pauses of `ms` last until ReleasePauses or until the sleeping worker is
    // abandoned, as a long pause on the real clock would (bounded: a minute at most).
    void HoldPauses(DWORD ms);
    void ReleasePauses();
    // Pauses that an abandon ended.
    uint64_t AbandonedPauses() const { return m_abandoned.load(); }

private:
    std::atomic<uint64_t> m_now{0};
    std::atomic<uint64_t> m_sleeps{0};
    std::atomic<uint64_t> m_abandoned{0};
    std::mutex m_hookMutex;
    std::function<void(DWORD)> m_hook;
    DWORD m_heldMs = 0; // guarded by the pause waker's mutex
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
