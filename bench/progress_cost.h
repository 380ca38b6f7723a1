// What progress reporting costs the worker at a camera's pace: the whole program on a 64 KiB
// update whose every request takes the modelled transfer time, with each hand-off of a new
// bar position to the user-interface thread timed on its own. The worker still waits until
// the user-interface thread has handled the position.
#pragma once
#include "bench/spread.h"
#include "bench/whole_program.h"

#include <string>

namespace bench {

struct ProgressCost {
    std::string error; // empty when measured
    int handOffs = 0;  // per update
    Spread handOffMedian;
    Spread handOffP90;
    Spread plainMedian;     // the same gap with no hand-off in it
    Spread modelledSeconds; // the paced update as modelled: its requests' transfers and pauses
    Spread ranSeconds;      // the same as it ran here: requests as timed, plus its pauses
    Spread share;           // all hand-offs over the paced update as modelled
};

ProgressCost MeasureProgressCost(Face face);

// The floor under any hand-off on this machine: the programming pass's blocks at the same pace,
// each hand-off a bare wake of a waiting thread that answers at once.
ProgressCost MeasureRoundTripFloor();

} // namespace bench
