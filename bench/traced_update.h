// One update of the scenario with the camera's trace on, and where its phases begin: the
// input of the request counts and of the simulated camera's replay.
#pragma once
#include "sim/camera.h"

#include <cstdint>
#include <vector>

namespace bench {

struct TracedUpdate {
    int32_t imageSize = 0;
    bool updated = false;
    std::vector<sim::Request> trace;
    int erasePauseAt = -1; // requests made before the pause after the chip erase
    int procedureEnd = 0;  // requests made by the procedure; the restart's follow
    uint64_t pausedMs = 0; // virtual time the update slept
    // What the camera needs of the protocol, for the least request counts.
    int spiDonePolls = 1;
    int eraseBusyReads = 0;
    int statusWriteBusyReads = 0;
    int flashIdBytes = 0;
    int romRecordAddressIndex = 0; // of the address that holds the controller's record
};

// Made once per image size.
const TracedUpdate& TracedUpdateOf(int32_t imageSize);

} // namespace bench
