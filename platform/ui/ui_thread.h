// The user-interface thread: the one that runs the modal loops. Workers hand it calls and wait
// until they were handled; an abandoned worker's calls return at once, also one it is already
// waiting in, and a box it opened is taken down.
#pragma once
#include <functional>

namespace ui {

// The calling thread becomes the user-interface thread.
void BindUiThread();
bool IsUiThread();

// Runs `call` on the user-interface thread and returns when it was handled. False when the
// calling worker was abandoned before the call ran; the call then never runs.
bool Invoke(const std::function<void()>& call);

// Like Invoke, for a call that owns everything it uses: an abandoned worker stops waiting even
// while the call runs (a box it opened).
bool InvokeDetachable(std::function<void()> call);

// Runs posted calls and the back end's events until `ended` holds.
void RunModalLoop(const std::function<bool()>& ended);

// Runs one posted call, if any (user-interface thread).
bool RunOnePosted();

// True when a call waits to be run.
bool HasPosted();

// True when no call is queued and every running worker waits for the user-interface thread:
// nothing moves on unless the user acts.
bool Quiescent();

// Ends every modal loop at once and keeps new ones from running (a scenario that cannot move
// on); false again lets them run.
void AbortLoops(bool abort);
bool LoopsAborted();

// How deep the modal loops are nested now.
int LoopDepth();

} // namespace ui
