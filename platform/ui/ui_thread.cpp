/*
 * Carries calls from worker threads onto the user-interface thread through one shared queue, and
 * runs the modal loops that drain it. Post queues a call, wakes the back end and blocks the worker
 * until the call is done or, once its caller is abandoned, until it may leave. RunModalLoop runs
 * queued calls one at a time through RunOnePosted. The queue also counts workers waiting for this
 * thread, and Quiescent compares that count with the running threads. Without a bound thread or a
 * back end, calls run directly under the model mutex.
 */
#include "platform/rt/thread.h"
#include "platform/ui/window_model.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>

namespace ui {
namespace {

enum class CallState { Queued, Running, Done };

struct PendingCall {
    std::function<void()> run;
    rt::AbandonToken caller;
    CallState state = CallState::Queued;
    bool ran = false;
    bool counted = false; // in the number of workers waiting for this thread
};

struct Queue {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<PendingCall>> calls;
    int waitingWorkers = 0;
};

Queue& TheQueue() {
    static Queue* queue = new Queue(); // workers may still wait while the process exits
    return *queue;
}

std::atomic<std::thread::id> g_uiThread{};
std::atomic<bool> g_aborted{false};
std::atomic<int> g_depth{0};

bool Abandoned(const rt::AbandonToken& token) {
    return token && token->load();
}

void Uncount(Queue& q, PendingCall& call) {
    if (!call.counted) return;
    call.counted = false;
    --q.waitingWorkers;
}

void CloseAbandonedBoxes() {
    for (Box* box : OpenBoxes())
        if (!box->ended && Abandoned(box->caller)) EndBox(*box, 0);
}

// Wakes the waits of workers and of the loop when a worker ends or is abandoned.
void OnThreadEvent() {
    Queue& q = TheQueue();
    { std::lock_guard lock(q.mutex); }
    q.changed.notify_all();
    if (Backend* backend = CurrentBackend()) backend->Wake();
    // Boxes are ended only on the user-interface thread; boxes of abandoned callers end with 0.
    if (IsUiThread()) CloseAbandonedBoxes();
    FreeRetiredWindowModels();
}

bool Post(std::function<void()> run, bool detachable) {
    if (rt::IsAbandoned()) return false;
    if (!IsUiThread() && g_uiThread.load() != std::thread::id{} && CurrentBackend()) {
        Queue& q = TheQueue();
        auto call = std::make_shared<PendingCall>();
        call->run = std::move(run);
        call->caller = rt::CurrentAbandonToken();
        {
            std::lock_guard lock(q.mutex);
            // Only calls from threads with an abandon token count as waiting workers.
            call->counted = call->caller != nullptr;
            if (call->counted) ++q.waitingWorkers;
            q.calls.push_back(call);
        }
        if (Backend* backend = CurrentBackend()) backend->Wake();
        std::unique_lock lock(q.mutex);
        // The worker leaves when the call is done. Once abandoned, it also leaves if the call
        // never started, or, for a detachable call, even while it runs.
        q.changed.wait(lock, [&] {
            if (call->state == CallState::Done) return true;
            if (!Abandoned(call->caller)) return false;
            // Data a running call may still use belongs to the caller unless the call owns it.
            return call->state == CallState::Queued || detachable;
        });
        Uncount(q, *call);
        return call->ran;
    }
    if (IsUiThread()) {
        run();
        return true;
    }
    // No loop runs: the calling threads take turns on the tree.
    std::lock_guard lock(ModelMutex());
    run();
    return true;
}

int RegisterListener() {
    static const int id = rt::AddThreadListener(OnThreadEvent);
    return id;
}

} // namespace

void BindUiThread() {
    g_uiThread.store(std::this_thread::get_id());
    RegisterListener();
}

bool IsUiThread() {
    return g_uiThread.load() == std::this_thread::get_id();
}

bool Invoke(const std::function<void()>& call) {
    return Post(call, false);
}

bool InvokeDetachable(std::function<void()> call) {
    return Post(std::move(call), true);
}

bool RunOnePosted() {
    Queue& q = TheQueue();
    std::shared_ptr<PendingCall> call;
    {
        std::lock_guard lock(q.mutex);
        if (q.calls.empty()) return false;
        call = q.calls.front();
        q.calls.pop_front();
        // An abandoned caller's call is dropped unrun, so its Post returns false.
        if (Abandoned(call->caller)) {
            call->state = CallState::Done;
            Uncount(q, *call);
            q.changed.notify_all();
            return true;
        }
        call->state = CallState::Running;
    }
    // Runs outside the queue lock; meanwhile the Running state holds an abandoned, non-detachable
    // caller in its wait.
    call->run();
    {
        std::lock_guard lock(q.mutex);
        call->state = CallState::Done;
        call->ran = true;
        Uncount(q, *call);
    }
    q.changed.notify_all();
    return true;
}

void RunModalLoop(const std::function<bool()>& ended) {
    ++g_depth;
    // Posted calls are run before the loop waits on the back end; ended is checked again so the
    // loop does not sleep after it has ended.
    while (!ended() && !g_aborted.load()) {
        if (RunOnePosted()) continue;
        if (ended()) break;
        Backend* backend = CurrentBackend();
        if (!backend) break;
        backend->WaitForEvents();
    }
    --g_depth;
}

bool HasPosted() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return !q.calls.empty();
}

bool Quiescent() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    // Example: with an empty queue, two running threads and two waiting workers count as
    // quiescent; one more busy thread makes it false.
    return q.calls.empty() && rt::RunningThreadCount() == q.waitingWorkers;
}

void AbortLoops(bool abort) {
    g_aborted.store(abort);
    if (abort)
        if (Backend* backend = CurrentBackend()) backend->Wake();
}

bool LoopsAborted() {
    return g_aborted.load();
}

int LoopDepth() {
    return g_depth.load();
}

} // namespace ui
