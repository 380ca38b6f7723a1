// Wall time per programmed block in the whole program, where the worker hands each progress
// position to the user-interface thread and waits until it was handled, against the same pass
// with no windows.
#include "bench/figures.h"
#include "bench/scenario.h"
#include "bench/whole_program.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace bench {
namespace {

void PerBlock(benchmark::State& state, const std::function<ProgramRun()>& run) {
    for (auto _ : state) {
        const ProgramRun r = run();
        if (!r.updated || r.blocks < 2) {
            state.SkipWithError("the update failed");
            break;
        }
        state.SetIterationTime(r.programmingSeconds / (r.blocks - 1));
        state.counters["positions"] = r.positionsShown;
    }
}

// The floor under any hand-off: one thread wakes another and waits to be woken in turn.
void ThreadRoundTrip(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false;
    bool stop = false;
    std::thread other([&] {
        std::unique_lock lock(mutex);
        while (true) {
            changed.wait(lock, [&] { return asked || stop; });
            if (stop) return;
            asked = false;
            changed.notify_all();
        }
    });
    for (auto _ : state) {
        std::unique_lock lock(mutex);
        asked = true;
        changed.notify_all();
        changed.wait(lock, [&] { return !asked; });
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    changed.notify_all();
    other.join();
}

void Register(const std::string& name, std::function<ProgramRun()> run) {
    benchmark::RegisterBenchmark(name.c_str(),
                                 [run](benchmark::State& state) { PerBlock(state, run); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(3)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

} // namespace

void RegisterProgressCost() {
    benchmark::RegisterBenchmark(kRoundTripBench.c_str(), ThreadRoundTrip)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    Register(kNoWindowsBench, [] { return RunWithoutWindows(k64K); });
    Register(kHeadlessBench, [] { return RunWholeProgram(Face::Headless, k64K); });
    if (GtkFaceAvailable()) Register(kGtkBench, [] { return RunWholeProgram(Face::Gtk, k64K); });
}

} // namespace bench
