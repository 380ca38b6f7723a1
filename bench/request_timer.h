// The camera's requests timed as they arrive, optionally paced as a transport paces them, and
// the worker's time between two programming requests, told apart by whether a new progress
// position was handed to the user-interface thread in between.
#pragma once
#include "sim/camera.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace bench {

struct RequestTiming {
    int requests = 0;
    int blocks = 0;                // programming requests
    double requestsSeconds = 0;    // wall time from the first request to the end of the last
    std::vector<double> handOffs;  // worker's time between two blocks with a new position
    std::vector<double> plainGaps; // the same between two blocks with the position unchanged
};

// The bar position the update hands over before programming block `index` (range 0-1000).
int PositionBefore(int index, int32_t imageSize);

class RequestTimer {
public:
    // Paced: every request takes the modelled transfer time, slept after the camera answered.
    RequestTimer(int32_t imageSize, bool paced) : m_imageSize(imageSize), m_paced(paced) {}
    // Sets the camera's request hook; the caller clears it before the timer goes.
    void Attach(sim::Camera& camera);
    // What the hook does with each request the camera answered.
    void OnRequest(const sim::Request& r);
    const RequestTiming& Result() const { return m_timing; }

private:
    using Clock = std::chrono::steady_clock;

    int32_t m_imageSize;
    bool m_paced;
    RequestTiming m_timing;
    Clock::time_point m_first{};
    Clock::time_point m_lastEnd{};
};

} // namespace bench
