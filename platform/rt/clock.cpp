#include "platform/rt/clock.h"

#include "platform/rt/abandon.h"
#include "platform/rt/thread.h"

#include <chrono>
#include <condition_variable>

namespace rt {
namespace {

// Pauses wait on this, so that abandoning a worker ends its pause at once. Never destroyed: a
// worker may still pause while the process exits.
struct PauseWaker {
    std::mutex mutex;
    std::condition_variable wake;
};

PauseWaker& Waker() {
    static PauseWaker* waker = [] {
        auto* w = new PauseWaker;
        // Called after every abandon; taking the mutex orders it after a sleeper's check.
        AddThreadListener([w] {
            { std::lock_guard lock(w->mutex); }
            w->wake.notify_all();
        });
        return w;
    }();
    return *waker;
}

class RealClock : public Clock {
public:
    bool SleepMs(DWORD ms) override {
        PauseWaker& w = Waker();
        std::unique_lock lock(w.mutex);
        return !w.wake.wait_for(lock, std::chrono::milliseconds(ms), [] { return IsAbandoned(); });
    }
    uint64_t NowMs() override {
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
};

RealClock g_real;
std::atomic<Clock*> g_clock{nullptr};

} // namespace

Clock& CurrentClock() {
    Clock* c = g_clock.load();
    return c ? *c : g_real;
}

void SetClock(Clock* clock) {
    g_clock.store(clock);
}

bool VirtualClock::SleepMs(DWORD ms) {
    ++m_sleeps;
    std::function<void(DWORD)> hook;
    {
        std::lock_guard lock(m_hookMutex);
        hook = m_hook;
    }
    if (hook) hook(ms);
    {
        PauseWaker& w = Waker();
        std::unique_lock lock(w.mutex);
        if (m_heldMs != 0 && m_heldMs == ms)
            w.wake.wait_for(lock, std::chrono::minutes(1),
                            [&] { return m_heldMs != ms || IsAbandoned(); });
    }
    if (IsAbandoned()) {
        ++m_abandoned;
        return false;
    }
    m_now += ms;
    return true;
}

void VirtualClock::HoldPauses(DWORD ms) {
    std::lock_guard lock(Waker().mutex);
    m_heldMs = ms;
}

void VirtualClock::ReleasePauses() {
    PauseWaker& w = Waker();
    {
        std::lock_guard lock(w.mutex);
        m_heldMs = 0;
    }
    w.wake.notify_all();
}

void VirtualClock::Reset() {
    m_now = 0;
    m_sleeps = 0;
    m_abandoned = 0;
}

void VirtualClock::SetHook(std::function<void(DWORD)> hook) {
    std::lock_guard lock(m_hookMutex);
    m_hook = std::move(hook);
}

} // namespace rt

void Sleep(DWORD ms) {
    // An abandoned worker must not linger in a pause.
    if (rt::IsAbandoned()) return;
    rt::CurrentClock().SleepMs(ms);
}
