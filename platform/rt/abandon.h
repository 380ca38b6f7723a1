// A worker thread can be abandoned at once: from then on the ports it calls (extension-unit
// requests, dialog calls, sleeps) return without doing anything.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>

namespace rt {

using AbandonToken = std::shared_ptr<std::atomic<bool>>;

AbandonToken NewAbandonToken();
// Binds the token to the calling thread (a worker does this first); an empty token unbinds.
// A thread that bound one unbinds it before it ends: the binding is kept in a plain pointer, as
// thread-exit destructors of thread_local objects crash in mingw-w64's thread library.
void BindAbandonToken(AbandonToken token);
// The token bound to the calling thread; empty when none is.
AbandonToken BoundAbandonToken();
// True on a thread whose token was set.
bool IsAbandoned();

// Sets the token; returns once no use under UnlessAbandoned is under way.
void Abandon(const AbandonToken& token);

// Held by Abandon and by UnlessAbandoned.
std::recursive_mutex& AbandonGate();

// Runs `use` unless the calling thread was abandoned; false when it was. Whoever abandons a
// worker may free what the worker reaches only in here, without waiting for the worker to end.
// `use` must be short and must not wait for another thread.
template <class Use> bool UnlessAbandoned(Use&& use) {
    std::lock_guard lock(AbandonGate());
    if (IsAbandoned()) return false;
    use();
    return true;
}

} // namespace rt
