// The phases of a program run, told from the requests of a clean run: which request index
// belongs to which step of the start-up or of the update.
#pragma once
#include "sim/camera.h"

#include <string>
#include <vector>

namespace reliability {

enum class Phase {
    Startup, // camera search and version read, before the update worker
    Identification,
    GpioPreset,
    WriteProtection,
    Erase,
    BlankCheck,
    Programming,
    Verify,
    Restart,
};
inline constexpr int kPhaseCount = 9;
const char* PhaseName(Phase phase);

// One phase per request of `trace`; `onWorker` tells which requests the update worker made.
// Empty when the trace is not that of a whole update.
std::vector<Phase> ClassifyPhases(const std::vector<sim::Request>& trace,
                                  const std::vector<bool>& onWorker);

// The request indices of each phase.
std::vector<std::vector<int>> IndicesByPhase(const std::vector<Phase>& phases);

} // namespace reliability
