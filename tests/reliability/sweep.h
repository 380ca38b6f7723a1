// What the sweeps share: the clean run that tells the phases, the fault kinds and which request
// indices a shard takes.
#pragma once
#include "phases.h"
#include "program_run.h"
#include "tally.h"

#include <array>
#include <string>
#include <vector>

namespace reliability {

// A clean run of the program with the trace kept, and the phase of each of its requests.
struct Baseline {
    RunResult result;
    std::vector<sim::Request> trace;
    std::vector<Phase> phases;
    std::vector<std::vector<int>> byPhase;
};
Baseline RunBaseline(int imageSize);

enum class FaultKind { FailingStatus, FalseStatus, UnplugFrom, ControlRefusedFrom };
inline constexpr std::array<FaultKind, 4> kFaultKinds = {
    FaultKind::FailingStatus, FaultKind::FalseStatus, FaultKind::UnplugFrom,
    FaultKind::ControlRefusedFrom};
const char* FaultName(FaultKind kind);
void Arm(sim::Camera& camera, FaultKind kind, int index);

// Which indices a sweep takes: every `stride`-th, and of those the ones of shard `shard` out of
// `shards`. The sweeps name the stride they take in CI; the build may thin it further
// (CU_SWEEP_THIN, for the sanitized builds), and CU_SWEEP_FULL=1 takes every index.
// CU_SWEEP_SHARD and CU_SWEEP_SHARDS pick the shard.
struct Sampling {
    int stride = 1;
    int shard = 0;
    int shards = 1;
    // Takes the n-th of a series of candidates.
    bool Takes(int n) const;
};
Sampling SamplingFromEnvironment(int ciStride);

} // namespace reliability
