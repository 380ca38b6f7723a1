// The requests of an update by phase, read off the camera's trace as a protocol analyser would,
// beside the least each phase needs on this camera.
#pragma once
#include "bench/traced_update.h"

#include <string>
#include <vector>

namespace bench {

struct PhaseCount {
    std::string name;
    int requests = -1; // -1: the phase could not be found in the trace
    int least = 0;
};

std::vector<PhaseCount> CountPhases(const TracedUpdate& run);

} // namespace bench
