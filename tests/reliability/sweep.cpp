/*
 * Shared helpers for the sweeps. RunBaseline runs the program once with no fault and records, for
 * each request in order, whether it was sent from the worker thread, then turns the trace and
 * those flags into a phase per request and index lists per phase. Arm turns a FaultKind into the
 * matching camera fault call. Sampling, built from environment variables, picks which candidate
 * indices a sweep runs.
 */
#include "sweep.h"

#include <algorithm>
#include <cstdlib>

namespace reliability {
namespace {

// Returns the fallback when the variable is unset or empty, is not wholly a decimal number, is
// negative, or is 1000000 or more; for example "12x" stops strtol at 'x' and gives the fallback.
int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value >= 0 && value < 1000000 ? static_cast<int>(value) : fallback;
}

} // namespace

// The hook runs once per request, so onWorker[i] belongs to trace[i]. It captures the local vector
// and run by reference, which is why it is cleared before either is gone.
Baseline RunBaseline(int imageSize) {
    Baseline b;
    ProgramRun run(imageSize, true);
    std::vector<bool> onWorker;
    run.camera->SetRequestHook(
        [&](int, const sim::Request&) { onWorker.push_back(run.OnWorker()); });
    b.result = run.Run();
    run.camera->SetRequestHook(nullptr);
    b.trace = run.camera->Trace();
    b.phases = ClassifyPhases(b.trace, onWorker);
    b.byPhase = IndicesByPhase(b.phases);
    return b;
}

const char* FaultName(FaultKind kind) {
    switch (kind) {
    case FaultKind::FailingStatus:
        return "failing status";
    case FaultKind::FalseStatus:
        return "S_FALSE";
    case FaultKind::UnplugFrom:
        return "unplugged from";
    case FaultKind::ControlRefusedFrom:
        return "control refused";
    }
    return "?";
}

void Arm(sim::Camera& camera, FaultKind kind, int index) {
    switch (kind) {
    case FaultKind::FailingStatus:
        camera.FailAt(index, E_FAIL);
        return;
    case FaultKind::FalseStatus:
        camera.FailAt(index, S_FALSE);
        return;
    case FaultKind::UnplugFrom:
        camera.UnplugAt(index);
        return;
    case FaultKind::ControlRefusedFrom:
        camera.RefuseControlFrom(index);
        return;
    }
}

// For example, with stride 6 and 2 shards, n=6 gives 6/6=1 and 1%2=1, so shard 1 takes it. Shard 0
// takes n=0 and n=12, and n=3 is taken by no shard.
bool Sampling::Takes(int n) const {
    return n % stride == 0 && (n / stride) % shards == shard;
}

// CU_SWEEP_FULL=1 sets stride 1 and ignores CU_SWEEP_THIN. Otherwise the stride is ciStride times
// the thinning factor, each at least 1, so ciStride 13 with thinning 4 gives 52. The shard number
// is taken modulo shards, so shard 5 of 2 acts as shard 1.
Sampling SamplingFromEnvironment(int ciStride) {
    Sampling s;
    s.stride = EnvInt("CU_SWEEP_FULL", 0) == 1
                   ? 1
                   : std::max(1, ciStride) * std::max(1, EnvInt("CU_SWEEP_THIN", 1));
    s.shards = std::max(1, EnvInt("CU_SWEEP_SHARDS", 1));
    s.shard = EnvInt("CU_SWEEP_SHARD", 0) % s.shards;
    return s;
}

} // namespace reliability
