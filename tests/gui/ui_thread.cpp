/*
 * Carries calls from a driver thread to the GTK thread and waits for them there. OnUi queues each
 * call as an idle source on the default main context and blocks on a condition variable until the
 * GTK thread has run it. RunWithDriver keeps that context turning after the program returns, so
 * the driver's queued calls are still served. A stuck call or program ends the whole process,
 * since the window would otherwise hang.
 */
#include "ui_thread.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace gui {
namespace {

std::atomic<bool> g_displayReady{false};

struct Job {
    std::function<void()> call;
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
};

gboolean RunJob(gpointer data) {
    // The source's heap copy is freed by DeleteJob once the source is removed, so this local copy
    // keeps the job alive while the waiter may still hold it.
    auto job = *static_cast<std::shared_ptr<Job>*>(data);
    job->call();
    std::lock_guard lock(job->mutex);
    job->done = true;
    job->cv.notify_all();
    return G_SOURCE_REMOVE;
}

void DeleteJob(gpointer data) {
    delete static_cast<std::shared_ptr<Job>*>(data);
}

[[noreturn]] void Abort(const char* what) {
    ADD_FAILURE() << what;
    std::fprintf(stderr, "gui test stuck: %s\n", what);
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace

bool DisplayReady() {
    return g_displayReady.load();
}
void SetDisplayReady(bool ready) {
    g_displayReady.store(ready);
}

void OnUi(const std::function<void()>& call, std::chrono::milliseconds timeout) {
    auto job = std::make_shared<Job>();
    job->call = call;
    // An idle source, never g_main_context_invoke: that would run the call right here when
    // the GTK thread happens not to hold the context.
    g_idle_add_full(G_PRIORITY_DEFAULT, RunJob, new std::shared_ptr<Job>(job), DeleteJob);
    std::unique_lock lock(job->mutex);
    if (!job->cv.wait_for(lock, timeout, [&] { return job->done; }))
        Abort("the GTK thread did not handle a call in time");
}

void RunWithDriver(const std::function<void()>& program, const std::function<void()>& driver,
                   std::chrono::milliseconds grace) {
    std::atomic<bool> driverDone{false};
    std::atomic<bool> programDone{false};
    std::thread thread([&] {
        driver();
        driverDone.store(true);
        // Wakes a blocking iteration on the GTK thread, so the loop below sees driverDone and
        // stops.
        g_main_context_wakeup(nullptr);
        const auto deadline = std::chrono::steady_clock::now() + grace;
        while (!programDone.load()) {
            if (std::chrono::steady_clock::now() > deadline)
                Abort("the program did not end after the driver was done");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    program();
    programDone.store(true);
    while (!driverDone.load()) g_main_context_iteration(nullptr, TRUE);
    thread.join();
}

} // namespace gui
