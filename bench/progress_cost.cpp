/*
 * Times how long the worker spends handing new progress positions to the user-interface thread.
 * MeasureProgressCost runs the whole program kRuns times on a paced 64 KiB update. From each run
 * it takes the median and 90th percentile of the hand-off gaps, the median plain gap, the modelled
 * and measured durations, and the hand-offs' share of the modelled time. MeasureRoundTripFloor
 * gathers the same statistics over a synthetic programming pass, in which each hand-off is a bare
 * wake of the Answerer thread. Each statistic is reduced across runs with SpreadOf.
 */
#include "bench/progress_cost.h"

#include "bench/scenario.h"
#include "bench/traced_update.h"

#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>

namespace bench {
namespace {

// A thread that answers each question at once, as an idle user-interface thread would.
class Answerer {
public:
    // m_thread is declared last, so the mutex, condition variable and flags are already built when
    // the thread starts.
    Answerer() : m_thread([this] { Answer(); }) {}
    // m_stop is set under the lock, so Answer cannot miss it between its check and its wait.
    ~Answerer() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Answerer(const Answerer&) = delete;
    Answerer& operator=(const Answerer&) = delete;

    // One condition variable serves both directions, hence notify_all. The caller blocks until the
    // answerer has cleared m_asked.
    void Ask() {
        std::unique_lock lock(m_mutex);
        m_asked = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_asked; });
    }

private:
    // The lock is held except while waiting. A stop request wins over a pending question.
    void Answer() {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_changed.wait(lock, [&] { return m_asked || m_stop; });
            if (m_stop) return;
            m_asked = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_asked = false;
    bool m_stop = false;
    std::thread m_thread;
};

// The programming pass of a 64 KiB update with only its pace and its hand-offs left.
RequestTiming PacedRoundTrips() {
    RequestTimer timer(k64K, true);
    Answerer other;
    // The request is built to look like a flash block write: selector 3, a set, 11 bytes, and byte
    // 2 with its high bit clear. RequestTimer therefore counts it as a programming block.
    sim::Request block;
    block.selector = 3;
    block.flags = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY;
    block.sent.assign(11, 0x08);
    for (int k = 0; k < k64K / 8; ++k) {
        // The thread is asked exactly where RequestTimer sees the bar position change, so each
        // wake falls inside a gap that is counted as a hand-off.
        if (k > 0 && PositionBefore(k, k64K) != PositionBefore(k - 1, k64K)) other.Ask();
        timer.OnRequest(block);
    }
    return timer.Result();
}

} // namespace

ProgressCost MeasureProgressCost(Face face) {
    ProgressCost cost;
    if (face == Face::Gtk && !GtkFaceAvailable()) {
        cost.error = "not run (no display)";
        return cost;
    }
    std::vector<double> medians, p90s, plains, modelled, ran, shares;
    for (int i = 0; i < kRuns; ++i) {
        const ProgramRun run = RunWholeProgram(face, k64K, true);
        const RequestTiming& t = run.requests;
        // One failed run abandons the measurement, leaving every spread unset.
        if (!run.updated || t.handOffs.empty()) {
            cost.error = "the update failed";
            return cost;
        }
        // The headless back end records every position the bar was set to: one per hand-off.
        if (face == Face::Headless && run.positionsShown != static_cast<int>(t.handOffs.size())) {
            cost.error = "hand-offs not where the bar moved";
            return cost;
        }
        cost.handOffs = static_cast<int>(t.handOffs.size());
        // The bench's sleeps overshoot the transfer time, so the share is taken of the update
        // at the modelled pace, not of the longer run.
        const double seconds = t.requests * kTransferSeconds + run.pausedSeconds;
        medians.push_back(Percentile(t.handOffs, 0.5));
        p90s.push_back(Percentile(t.handOffs, 0.9));
        plains.push_back(Percentile(t.plainGaps, 0.5));
        modelled.push_back(seconds);
        ran.push_back(t.requestsSeconds + run.pausedSeconds);
        // For example, 100 hand-offs of 20 microseconds each (0.002 s) over a modelled 2 s give a
        // share of 0.001.
        shares.push_back(std::accumulate(t.handOffs.begin(), t.handOffs.end(), 0.0) / seconds);
    }
    cost.handOffMedian = SpreadOf(medians);
    cost.handOffP90 = SpreadOf(p90s);
    cost.plainMedian = SpreadOf(plains);
    cost.modelledSeconds = SpreadOf(modelled);
    cost.ranSeconds = SpreadOf(ran);
    cost.share = SpreadOf(shares);
    return cost;
}

ProgressCost MeasureRoundTripFloor() {
    ProgressCost cost;
    const TracedUpdate& update = TracedUpdateOf(k64K);
    const double pauses = static_cast<double>(update.pausedMs) / 1000;
    // This is the whole traced update's modelled length, computed once since it does not vary
    // between runs. Sharing it keeps the floor's share comparable with the whole program's.
    const double seconds = static_cast<double>(update.trace.size()) * kTransferSeconds + pauses;
    std::vector<double> medians, p90s, plains, modelled, ran, shares;
    for (int i = 0; i < kRuns; ++i) {
        const RequestTiming t = PacedRoundTrips();
        cost.handOffs = static_cast<int>(t.handOffs.size());
        medians.push_back(Percentile(t.handOffs, 0.5));
        p90s.push_back(Percentile(t.handOffs, 0.9));
        plains.push_back(Percentile(t.plainGaps, 0.5));
        modelled.push_back(seconds);
        // Only the programming pass is actually run here, so the traced update's pauses are added
        // to it.
        ran.push_back(t.requestsSeconds + pauses);
        shares.push_back(std::accumulate(t.handOffs.begin(), t.handOffs.end(), 0.0) / seconds);
    }
    cost.handOffMedian = SpreadOf(medians);
    cost.handOffP90 = SpreadOf(p90s);
    cost.plainMedian = SpreadOf(plains);
    cost.modelledSeconds = SpreadOf(modelled);
    cost.ranSeconds = SpreadOf(ran);
    cost.share = SpreadOf(shares);
    return cost;
}

} // namespace bench
