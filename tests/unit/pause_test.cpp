// A pause of a worker that is abandoned ends at once, so a dialog that ends during the pauses of
// the update (after the erase, after some restarts) is not kept waiting for them.
#include "platform/rt/clock.h"
#include "platform/rt/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// A worker that pauses twice for a second; it tells when its first pause has begun.
struct Pauser {
    std::mutex mutex;
    std::condition_variable changed;
    bool inPause = false;
    bool done = false;

    static void Body(void* self) {
        auto* p = static_cast<Pauser*>(self);
        Sleep(1000);
        Sleep(1000);
        std::lock_guard lock(p->mutex);
        p->done = true;
    }
    void Began() {
        std::lock_guard lock(mutex);
        inPause = true;
        changed.notify_all();
    }
    bool WaitInPause() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return inPause; });
    }
};

enum class Abandon { Never, AtThePause, WhileHeld };

struct PauseCase {
    const char* name;
    bool held;
    Abandon abandon;
    uint64_t sleeps, ms, abandoned;
};

class VirtualPause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(VirtualPause, AnAbandonEndsThePauseAndTheWorkersLaterOnes) {
    const PauseCase& c = GetParam();
    rt::ScopedVirtualClock clock;
    Pauser pauser;
    std::atomic<uintptr_t> worker{0};
    bool first = true;
    clock.clock.SetHook([&](DWORD) {
        if (!first) return;
        first = false;
        pauser.Began();
        if (c.abandon == Abandon::AtThePause) rt::AbandonThread(worker.load());
    });
    if (c.held) clock.clock.HoldPauses(1000);
    rt::HoldThreadStarts(true);
    worker = rt::BeginThread(&Pauser::Body, 0, &pauser);
    rt::HoldThreadStarts(false);
    ASSERT_TRUE(pauser.WaitInPause());
    if (c.abandon == Abandon::WhileHeld) rt::AbandonThread(worker.load());
    if (c.held && c.abandon == Abandon::Never) clock.clock.ReleasePauses();
    rt::JoinThread(worker.load());
    clock.clock.ReleasePauses();

    EXPECT_TRUE(pauser.done);
    EXPECT_EQ(clock.clock.SleepCount(), c.sleeps);
    EXPECT_EQ(clock.clock.NowMs(), c.ms);
    EXPECT_EQ(clock.clock.AbandonedPauses(), c.abandoned);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VirtualPause,
    ::testing::Values(PauseCase{"BothPass", false, Abandon::Never, 2, 2000, 0},
                      PauseCase{"AbandonedAtItsStart", false, Abandon::AtThePause, 1, 0, 1},
                      PauseCase{"HeldThenLetGo", true, Abandon::Never, 2, 2000, 0},
                      PauseCase{"HeldThenAbandoned", true, Abandon::WhileHeld, 1, 0, 1},
                      PauseCase{"HeldAndAbandonedAtItsStart", true, Abandon::AtThePause, 1, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The real clock waits on the abandon: a worker abandoned in a minute's pause ends it there, and
// the pause says it was cut short.
TEST(RealPause, AnAbandonEndsAMinutesPause) {
    struct Minute {
        Pauser pauser;
        bool ranItsLength = true;
        uint64_t sleptMs = 0;
        static void Body(void* self) {
            auto* m = static_cast<Minute*>(self);
            rt::Clock& clock = rt::CurrentClock();
            const uint64_t start = clock.NowMs();
            m->pauser.Began();
            const bool ranItsLength = clock.SleepMs(60000);
            const uint64_t slept = clock.NowMs() - start;
            std::lock_guard lock(m->pauser.mutex);
            m->ranItsLength = ranItsLength;
            m->sleptMs = slept;
            m->pauser.done = true;
        }
    } minute;
    const uintptr_t worker = rt::BeginThread(&Minute::Body, 0, &minute);
    ASSERT_TRUE(minute.pauser.WaitInPause());
    rt::AbandonThread(worker);
    rt::JoinThread(worker);
    EXPECT_TRUE(minute.pauser.done);
    EXPECT_FALSE(minute.ranItsLength) << "the pause ended on its own, not on the abandon";
    EXPECT_LT(minute.sleptMs, 60000u);
}

} // namespace
