#include "bench/progress_cost.h"

#include "bench/scenario.h"

#include <numeric>

namespace bench {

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
        if (!run.updated || t.handOffs.empty()) {
            cost.error = "the update failed";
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
