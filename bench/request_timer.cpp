/*
 * Times requests as a camera hook sees them. The arrival of each programming block closes the gap
 * since the previous request ended. That gap is filed as a hand-off or a plain gap, depending on
 * whether the progress position changed between the two blocks. In paced mode each request is then
 * held until the modelled transfer time after its arrival.
 */
#include "bench/request_timer.h"

#include "bench/scenario.h"

#include <sys/prctl.h>
#include <thread>

namespace bench {
namespace {

bool IsProgramming(const sim::Request& r) {
    return r.selector == 3 && r.IsSet() && r.sent.size() == 11 && (r.sent[2] & 0x80) == 0;
}

// A paced thread wakes when its transfer ends, not up to the default 50 us later.
void TightenTimerSlack() {
    // thread_local because prctl sets the slack only for the calling thread.
    thread_local bool done = false;
    if (!done) ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    done = true;
}

} // namespace

// The position is in thousandths of the image, taken before block index × 8 bytes. For 65536
// bytes, block 65 gives 520000/65536 = 7 and block 66 gives 8, so block 66 is a hand-off. The
// 64-bit product avoids overflow.
int PositionBefore(int index, int32_t imageSize) {
    return static_cast<int>(static_cast<int64_t>(index) * 8 * 1000 / imageSize);
}

void RequestTimer::Attach(sim::Camera& camera) {
    camera.SetRequestHook([this](int, const sim::Request& r) { OnRequest(r); });
}

void RequestTimer::OnRequest(const sim::Request& r) {
    const Clock::time_point arrived = Clock::now();
    if (m_timing.requests++ == 0) m_first = arrived;
    if (IsProgramming(r)) {
        const int index = m_timing.blocks++;
        if (index > 0) {
            // The gap runs from the end of the previous request, its pacing sleep included, to
            // this arrival, so it leaves out the transfer time itself.
            const double gap = std::chrono::duration<double>(arrived - m_lastEnd).count();
            const bool handedOver =
                PositionBefore(index, m_imageSize) != PositionBefore(index - 1, m_imageSize);
            (handedOver ? m_timing.handOffs : m_timing.plainGaps).push_back(gap);
        }
    }
    if (m_paced) {
        TightenTimerSlack();
        std::this_thread::sleep_until(arrived +
                                      std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(kTransferSeconds)));
    }
    // This is taken after the sleep, so requestsSeconds runs from the first arrival to the end of
    // the last paced request.
    m_lastEnd = Clock::now();
    m_timing.requestsSeconds = std::chrono::duration<double>(m_lastEnd - m_first).count();
}

} // namespace bench
