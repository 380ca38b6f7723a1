// CPU time of whole updates on the simulated camera, system and camera together, repeated so
// the table can give the median with its spread.
#include "bench/figures.h"
#include "bench/scenario.h"
#include "platform/rt/clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace bench {
namespace {

// The update as the worker makes it, with the camera's trace off and sleeps in virtual time.
void Update(benchmark::State& state, int32_t size) {
    rt::ScopedVirtualClock clock;
    const std::vector<uint8_t> image = ImageBytes(size);
    int requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<sim::Camera> camera = sim::FactoryCamera(CameraOptions(size));
        camera->SetTracing(false);
        auto device = std::make_unique<CXuDevice>();
        Prepare(*device, camera, image);
        state.ResumeTiming();

        const int updated = RunUpdate(*device);

        state.PauseTiming();
        requests = camera->RequestCount();
        device.reset();
        camera.reset();
        if (!updated) {
            state.SkipWithError("the update failed");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["requests"] = requests;
}

} // namespace

void RegisterUpdateTime() {
    for (const int32_t size : {k64K, k128K}) {
        benchmark::RegisterBenchmark((kUpdateBench + SizeLabel(size)).c_str(), Update, size)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(kRuns)
            ->ComputeStatistics(
                "min",
                [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
            ->ComputeStatistics(
                "max",
                [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
            ->ReportAggregatesOnly(true);
    }
}

} // namespace bench
