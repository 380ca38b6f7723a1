#include "platform/rt/clock.h"

#include "platform/rt/abandon.h"

#include <chrono>
#include <thread>

namespace rt {
namespace {

class RealClock : public Clock {
public:
    void SleepMs(DWORD ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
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

void SetClock(Clock* clock) { g_clock.store(clock); }

void VirtualClock::SleepMs(DWORD ms) {
    m_now += ms;
    ++m_sleeps;
    std::function<void(DWORD)> hook;
    {
        std::lock_guard lock(m_hookMutex);
        hook = m_hook;
    }
    if (hook) hook(ms);
}

void VirtualClock::Reset() {
    m_now = 0;
    m_sleeps = 0;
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
