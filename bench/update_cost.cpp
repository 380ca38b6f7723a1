// CPU time of whole updates on the simulated camera, and of the camera alone answering the same
// requests, so the host's share per request is what is left when the camera's is taken away.
#include "bench/figures.h"
#include "bench/scenario.h"
#include "bench/traced_update.h"
#include "link/xu_request.h"
#include "platform/rt/clock.h"

#include <benchmark/benchmark.h>

#include <cstring>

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

// The same requests, byte for byte, straight to a fresh camera's control interface: what the
// simulated camera costs by itself.
void CameraAlone(benchmark::State& state, int32_t size) {
    const TracedUpdate& run = TracedUpdateOf(size);
    if (!run.updated) {
        state.SkipWithError("the traced update failed");
        return;
    }
    uint8_t buffer[16];
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<sim::Camera> camera = sim::FactoryCamera(CameraOptions(size));
        camera->SetTracing(false);
        ComPtr<IBaseFilter> filter(camera->NewFilter());
        ComPtr<IKsControl> control = OpenXuControl(filter.Get());
        int mismatches = 0;
        state.ResumeTiming();

        for (const sim::Request& r : run.trace) {
            KSP_NODE node{};
            node.Property.Set = PROPSETID_CAMERA_XU;
            node.Property.Id = r.selector;
            node.Property.Flags = r.flags;
            node.NodeId = r.nodeId;
            const ULONG length = static_cast<ULONG>(r.sent.size());
            std::memcpy(buffer, r.sent.data(), length);
            ULONG returned = 0;
            const HRESULT hr = control->KsProperty(&node.Property, sizeof node,
                                                   length ? buffer : nullptr, length, &returned);
            mismatches += hr != r.status;
        }

        state.PauseTiming();
        control.Reset();
        filter.Reset();
        camera.reset();
        if (mismatches) {
            state.SkipWithError("the camera answered the replay otherwise");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["requests"] = static_cast<double>(run.trace.size());
}

void Register(int32_t size) {
    const std::string label = size == k64K ? "64K" : "128K";
    benchmark::RegisterBenchmark((kUpdateBench + label).c_str(), Update, size)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark((kCameraAloneBench + label).c_str(), CameraAlone, size)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
}

} // namespace

void RegisterUpdateCost() {
    Register(k64K);
    Register(k128K);
}

} // namespace bench
