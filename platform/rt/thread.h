// Worker threads in place of the run-time's thread start. Every worker carries an abandon token
// (platform/rt/abandon.h): once abandoned, the ports it calls return at once, including a call
// it is already waiting in, so an abandoned worker ends promptly.
#pragma once
#include "platform/rt/abandon.h"

#include <cstdint>
#include <functional>

namespace rt {

using ThreadProc = void (*)(void*);

// What BeginThread returns when no thread could be started.
inline constexpr uintptr_t kThreadStartFailed = static_cast<uintptr_t>(-1);

// Starts proc(arg) on a new thread; its handle, or kThreadStartFailed. The stack size is the
// platform's default whatever is asked.
uintptr_t BeginThread(ThreadProc proc, unsigned stackSize, void* arg);

// From now on the worker's ports return at once. A worker abandoned before it began never runs
// its procedure. Returns once the worker is in no use under rt::UnlessAbandoned; it does not
// wait for the worker to end. Unknown handles (0, kThreadStartFailed, an ended worker) are
// ignored.
void AbandonThread(uintptr_t handle);

// Waits until the worker has left its procedure; returns at once for unknown handles.
void JoinThread(uintptr_t handle);

// Workers that are running or about to run their procedure (not held, not ended).
int RunningThreadCount();

// The calling worker's token; empty on a thread that BeginThread did not start.
AbandonToken CurrentAbandonToken();

// Called whenever a worker ends, is abandoned or is let go from the start hold; called outside
// every lock of this module, from whichever thread caused the change.
int AddThreadListener(std::function<void()> listener);
void RemoveThreadListener(int id);

// Tests: while held, new workers wait before their procedure and do not count as running.
void HoldThreadStarts(bool hold);
// Tests: waits for every worker started so far.
void JoinAllThreads();

} // namespace rt
