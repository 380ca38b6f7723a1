/*
 * Keeps a process-wide registry of workers, each a shared Worker holding an abandon token, a state
 * and its std::thread, keyed by a handle that counts up from 1. BeginThread registers the worker
 * before starting its thread. Run then waits on the registry's condition variable while the worker
 * is Held and not abandoned, and runs the procedure only if the token is still clear.
 * AbandonThread sets the token and wakes waiting workers; JoinThread joins and drops Ended workers
 * from the registry. Listeners are copied out under the lock and called outside it whenever a
 * worker ends, is abandoned or is released from the hold.
 */
#include "platform/rt/thread.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace rt {
namespace {

// Held waits for HoldThreadStarts(false); Starting and Running count as running; Ended means the
// procedure has returned or was skipped.
enum class State { Held, Starting, Running, Ended };

// Shared by the registry, Run and every caller of Find, so erasing the handle does not free a
// worker that Run or a joiner still uses.
struct Worker {
    AbandonToken token;
    State state = State::Starting;
    std::thread thread;
    std::mutex joinMutex; // one joiner at a time
};

struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    // Handles start at 1 and grow by one, so 0 is never a registered handle.
    std::map<uintptr_t, std::shared_ptr<Worker>> workers;
    uintptr_t nextHandle = 1;
    bool hold = false;
    std::map<int, std::function<void()>> listeners;
    int nextListener = 1;
};

// Never destroyed: a worker may still run while the process exits.
Registry& TheRegistry() {
    static Registry* registry = new Registry();
    return *registry;
}

// Listeners are copied under the lock and called outside it, so a listener may call back into this
// module without deadlock. A listener removed after the copy may still be called this once.
void NotifyListeners() {
    std::vector<std::function<void()>> listeners;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        for (auto& [id, listener] : r.listeners) listeners.push_back(listener);
    }
    for (auto& listener : listeners) listener();
}

// The token is bound before the wait, so CurrentAbandonToken already answers while the worker is
// held.
void Run(std::shared_ptr<Worker> worker, ThreadProc proc, void* arg) {
    BindAbandonToken(worker->token);
    Registry& r = TheRegistry();
    bool run = false;
    {
        std::unique_lock lock(r.mutex);
        // A Starting worker passes at once; a Held one sleeps until the hold is released or its
        // token is set.
        r.changed.wait(lock, [&] { return worker->state != State::Held || worker->token->load(); });
        // A worker abandoned before it began goes straight to Ended and never calls proc, but
        // listeners are still notified.
        run = !worker->token->load();
        worker->state = run ? State::Running : State::Ended;
    }
    if (run) {
        proc(arg);
        std::lock_guard lock(r.mutex);
        worker->state = State::Ended;
    }
    // State is Ended by now, so a listener sees RunningThreadCount without this worker.
    NotifyListeners();
    BindAbandonToken(nullptr);
}

std::shared_ptr<Worker> Find(uintptr_t handle) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.workers.find(handle);
    return it == r.workers.end() ? nullptr : it->second;
}

} // namespace

uintptr_t BeginThread(ThreadProc proc, unsigned, void* arg) {
    if (!proc) return kThreadStartFailed;
    Registry& r = TheRegistry();
    auto worker = std::make_shared<Worker>();
    worker->token = NewAbandonToken();
    uintptr_t handle = 0;
    {
        std::lock_guard lock(r.mutex);
        // Set under the same lock that guards hold, so a concurrent HoldThreadStarts either sees
        // this worker in the map or its setting is already in place.
        worker->state = r.hold ? State::Held : State::Starting;
        handle = r.nextHandle++;
        r.workers[handle] = worker;
    }
    // The handle is already visible, so a JoinThread on it would wait here until worker->thread is
    // assigned.
    std::lock_guard join(worker->joinMutex);
    try {
        worker->thread = std::thread(Run, worker, proc, arg);
    } catch (const std::system_error&) {
        std::lock_guard lock(r.mutex);
        r.workers.erase(handle);
        return kThreadStartFailed;
    }
    return handle;
}

void AbandonThread(uintptr_t handle) {
    std::shared_ptr<Worker> worker = Find(handle);
    if (!worker) return;
    Registry& r = TheRegistry();
    {
        std::lock_guard lock(r.mutex);
        // An ended or already abandoned worker is left alone, so no listener is notified for it.
        if (worker->state == State::Ended || worker->token->load()) return;
    }
    // Outside the registry's lock: the abandon waits for a use of the worker under way.
    Abandon(worker->token);
    {
        std::lock_guard lock(r.mutex);
        // Notified under the lock so a held worker re-checks its predicate and sees the token set.
        r.changed.notify_all();
    }
    NotifyListeners();
}

void JoinThread(uintptr_t handle) {
    std::shared_ptr<Worker> worker = Find(handle);
    if (!worker) return;
    {
        std::lock_guard join(worker->joinMutex);
        // Joining the calling thread itself would throw, so a worker joining its own handle just
        // falls through.
        if (worker->thread.joinable() && worker->thread.get_id() != std::this_thread::get_id())
            worker->thread.join();
    }
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    // A worker that joined itself is not Ended yet and stays registered.
    if (worker->state == State::Ended) r.workers.erase(handle);
}

int RunningThreadCount() {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    int count = 0;
    for (auto& [handle, worker] : r.workers)
        if (worker->state == State::Starting || worker->state == State::Running) ++count;
    return count;
}

AbandonToken CurrentAbandonToken() {
    return BoundAbandonToken();
}

int AddThreadListener(std::function<void()> listener) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    const int id = r.nextListener++;
    r.listeners[id] = std::move(listener);
    return id;
}

void RemoveThreadListener(int id) {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.listeners.erase(id);
}

void HoldThreadStarts(bool hold) {
    Registry& r = TheRegistry();
    {
        std::lock_guard lock(r.mutex);
        r.hold = hold;
        // Releasing the hold moves every Held worker to Starting; notify_all wakes their waits in
        // Run.
        if (!hold)
            for (auto& [handle, worker] : r.workers)
                if (worker->state == State::Held) worker->state = State::Starting;
        r.changed.notify_all();
    }
    if (!hold) NotifyListeners();
}

void JoinAllThreads() {
    std::vector<uintptr_t> handles;
    {
        Registry& r = TheRegistry();
        std::lock_guard lock(r.mutex);
        // Handles are copied first because JoinThread takes the lock itself. Workers started after
        // this snapshot are not waited for.
        for (auto& [handle, worker] : r.workers) handles.push_back(handle);
    }
    for (uintptr_t handle : handles) JoinThread(handle);
}

} // namespace rt
