// A worker's abandon token is bound to its thread only while the worker runs: nothing of it is
// left for the thread's exit, where mingw-w64's thread library crashes on thread_local
// destructors.
#include "platform/rt/thread.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Seen {
    std::weak_ptr<std::atomic<bool>> token;
    bool abandoned = true;
};

void Look(void* arg) {
    auto* seen = static_cast<Seen*>(arg);
    seen->token = rt::CurrentAbandonToken();
    seen->abandoned = rt::IsAbandoned();
}

TEST(WorkerToken, AWorkerLetsGoOfItsTokenWhenItEnds) {
    Seen seen;
    const uintptr_t handle = rt::BeginThread(Look, 0, &seen);
    ASSERT_NE(handle, rt::kThreadStartFailed);
    rt::JoinThread(handle);
    EXPECT_FALSE(seen.abandoned);
    EXPECT_TRUE(seen.token.expired());
}

TEST(WorkerToken, BindingAndUnbindingOnAThread) {
    EXPECT_FALSE(rt::CurrentAbandonToken());
    EXPECT_FALSE(rt::IsAbandoned());
    rt::AbandonToken token = rt::NewAbandonToken();
    rt::BindAbandonToken(token);
    EXPECT_EQ(rt::CurrentAbandonToken(), token);
    token->store(true);
    EXPECT_TRUE(rt::IsAbandoned());
    rt::BindAbandonToken(rt::NewAbandonToken()); // a new binding replaces the old
    EXPECT_FALSE(rt::IsAbandoned());
    EXPECT_EQ(token.use_count(), 1);
    rt::BindAbandonToken(nullptr);
    EXPECT_FALSE(rt::CurrentAbandonToken());
    EXPECT_FALSE(rt::IsAbandoned());
}

} // namespace

// What a worker reaches only through UnlessAbandoned is out of its reach once it was abandoned.
TEST(WorkerToken, AnAbandonedThreadUsesNothingMore) {
    rt::AbandonToken token = rt::NewAbandonToken();
    rt::BindAbandonToken(token);
    int uses = 0;
    EXPECT_TRUE(rt::UnlessAbandoned([&] { ++uses; }));
    rt::Abandon(token);
    EXPECT_FALSE(rt::UnlessAbandoned([&] { ++uses; }));
    rt::BindAbandonToken(nullptr);
    EXPECT_EQ(uses, 1);
}
