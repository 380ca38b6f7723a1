// A worker thread can be abandoned at once: from then on the ports it calls (extension-unit
// requests, dialog calls, sleeps) return without doing anything.
#pragma once
#include <atomic>
#include <memory>

namespace rt {

using AbandonToken = std::shared_ptr<std::atomic<bool>>;

AbandonToken NewAbandonToken();
// Binds the token to the calling thread (a worker does this first).
void BindAbandonToken(AbandonToken token);
// True on a thread whose token was set.
bool IsAbandoned();

} // namespace rt
