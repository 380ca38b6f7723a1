// A worker thread can be abandoned at once: from then on the ports it calls (extension-unit
// requests, dialog calls, sleeps) return without doing anything.
#pragma once
#include <atomic>
#include <memory>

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

} // namespace rt
