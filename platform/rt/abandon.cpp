#include "platform/rt/abandon.h"

#include <type_traits>

namespace rt {
namespace {
// Owned by the thread; freed when it unbinds. Nothing is left to destroy at thread exit.
thread_local AbandonToken* t_token = nullptr;
static_assert(std::is_trivially_destructible_v<decltype(t_token)>);
} // namespace

AbandonToken NewAbandonToken() {
    return std::make_shared<std::atomic<bool>>(false);
}

void BindAbandonToken(AbandonToken token) {
    delete t_token;
    t_token = token ? new AbandonToken(std::move(token)) : nullptr;
}

AbandonToken BoundAbandonToken() {
    return t_token ? *t_token : nullptr;
}

bool IsAbandoned() {
    return t_token && (*t_token)->load();
}

void Abandon(const AbandonToken& token) {
    if (!token) return;
    std::lock_guard lock(AbandonGate());
    token->store(true);
}

std::recursive_mutex& AbandonGate() {
    static auto* gate = new std::recursive_mutex(); // a worker may still use it at exit
    return *gate;
}

} // namespace rt
