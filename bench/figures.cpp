#include "bench/figures.h"

#include "bench/scenario.h"

#include <cstdio>

namespace bench {
namespace {

constexpr double kHostPerRequestTarget = 0.5e-6;
constexpr double kShareTarget = 0.01;

const char* Verdict(bool met) {
    return met ? "ok" : "OVER";
}

void Line(const char* text) {
    std::printf("%s\n", text);
}

void Row(const char* name, const std::string& small, const std::string& large,
         const std::string& target = "", const std::string& verdict = "") {
    std::printf("  %-48s %14s %14s   %-10s %s\n", name, small.c_str(), large.c_str(),
                target.c_str(), verdict.c_str());
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

struct UpdateFigures {
    bool measured = false;
    std::string error;
    double requests = 0;
    double updateCpuPerRequest = 0;
    double cameraCpuPerRequest = 0;
    double hostPerRequest = 0;
    double hostPerUpdate = 0;
    double modelledSeconds = 0;
    double share = 0;
};

UpdateFigures UpdateOf(const Collector& results, int32_t size) {
    UpdateFigures f;
    const std::string label = size == k64K ? "64K" : "128K";
    const auto update = results.Find(kUpdateBench + label);
    const auto camera = results.Find(kCameraAloneBench + label);
    if (!update || !camera) {
        f.error = "not run";
        return f;
    }
    if (!update->error.empty() || !camera->error.empty()) {
        f.error = update->error.empty() ? camera->error : update->error;
        return f;
    }
    const TracedUpdate& traced = TracedUpdateOf(size);
    f.measured = true;
    f.requests = update->counters.at("requests");
    f.updateCpuPerRequest = update->cpuSeconds / f.requests;
    f.cameraCpuPerRequest = camera->cpuSeconds / camera->counters.at("requests");
    f.hostPerRequest = f.updateCpuPerRequest - f.cameraCpuPerRequest;
    f.hostPerUpdate = f.hostPerRequest * f.requests;
    f.modelledSeconds = f.requests * kTransferSeconds + traced.pausedMs / 1000.0;
    f.share = f.hostPerUpdate / f.modelledSeconds;
    return f;
}

std::string Us(double seconds) {
    return Format("%.3f us", seconds * 1e6);
}

void PrintUpdate(const UpdateFigures& s, const UpdateFigures& l) {
    Line("1. Host overhead per extension-unit request (CPU time, no transport latency)");
    if (!s.measured || !l.measured) {
        Row("not measured", s.error, l.error);
        return;
    }
    Row("whole update, per request (host + camera)", Us(s.updateCpuPerRequest),
        Us(l.updateCpuPerRequest));
    Row("simulated camera alone, the same requests", Us(s.cameraCpuPerRequest),
        Us(l.cameraCpuPerRequest));
    const bool met =
        s.hostPerRequest <= kHostPerRequestTarget && l.hostPerRequest <= kHostPerRequestTarget;
    Row("host overhead per request", Us(s.hostPerRequest), Us(l.hostPerRequest), "<= 0.5 us",
        Verdict(met));
    Line("");
    Line("2. Share of the physical limit (host time / modelled minimum of the same update)");
    Row("requests of the update", Format("%.0f", s.requests), Format("%.0f", l.requests));
    Row("modelled minimum: requests x 125 us + pauses", Format("%.3f s", s.modelledSeconds),
        Format("%.3f s", l.modelledSeconds));
    Row("host time of the update", Format("%.3f ms", s.hostPerUpdate * 1e3),
        Format("%.3f ms", l.hostPerUpdate * 1e3));
    const bool shareMet = s.share <= kShareTarget && l.share <= kShareTarget;
    Row("share", Format("%.4f %%", s.share * 100), Format("%.4f %%", l.share * 100), "<= 1 %",
        Verdict(shareMet));
}

void PrintPhases(const PhaseTable& phases) {
    Line("3. Requests by phase against the least each phase needs on this camera");
    std::printf("  %-30s %9s %9s %9s %9s   %s\n", "", "64 KiB", "least", "128 KiB", "least",
                "excess");
    int excessTotal = 0;
    for (size_t p = 0; p < phases.small.size() && p < phases.large.size(); ++p) {
        const PhaseCount& s = phases.small[p];
        const PhaseCount& l = phases.large[p];
        const bool found = s.requests >= 0 && l.requests >= 0;
        const int excess = found ? (s.requests - s.least) + (l.requests - l.least) : 0;
        excessTotal += excess;
        std::printf("  %-30s %9d %9d %9d %9d   %s\n", s.name.c_str(), s.requests, s.least,
                    l.requests, l.least,
                    !found        ? "phase not found"
                    : excess == 0 ? "0"
                                  : Format("%+.0f", excess).c_str());
    }
    std::printf("  %-30s %51s   %s\n", "", "", excessTotal == 0 ? "none in excess" : "FINDING");
}

void PrintProgress(const Collector& results, const UpdateFigures& s) {
    Line("4. Progress reporting, 64 KiB: the worker's progress and text calls into the UI thread");
    Line("   (wall time per block of the programming pass, less the same pass without windows)");
    Row("", "per block", "share", "target");
    const auto none = results.Find(kNoWindowsBench);
    if (!none || !none->error.empty() || !s.measured) {
        Row("not measured", none ? none->error : "not run", "");
        return;
    }
    Row("programming pass without windows (reference)", Us(none->realSeconds), "");
    constexpr double kBlocks = k64K / 8;
    const std::pair<const char*, std::string> faces[] = {
        {"headless back end", kHeadlessBench},
        {"GTK back end on an X display", kGtkBench},
    };
    double positions = 0;
    std::string perHandOff[2];
    for (size_t f = 0; f < std::size(faces); ++f) {
        const auto& [title, name] = faces[f];
        const auto face = results.Find(name);
        if (!face || !face->error.empty()) {
            Row(title, face ? face->error : "not run (no display)", "");
            continue;
        }
        if (face->counters.count("positions") && face->counters.at("positions") > 0)
            positions = face->counters.at("positions");
        const double extra = face->realSeconds - none->realSeconds;
        const double share = extra * kBlocks / s.modelledSeconds;
        Row(title, Us(extra), Format("%.3f %%", share * 100), "< 1 %",
            Verdict(share < kShareTarget));
        if (positions > 0) perHandOff[f] = Us(extra * kBlocks / positions);
    }
    if (positions <= 0) return;
    // Only a position the bar does not show yet is handed over; the others are answered at once.
    Row("hand-offs to the UI thread per update", Format("%.0f", positions), "");
    Row("cost per hand-off: headless, GTK", perHandOff[0], perHandOff[1]);
    const auto trip = results.Find(kRoundTripBench);
    if (!trip || !trip->error.empty()) return;
    const double floorShare = positions * trip->realSeconds / s.modelledSeconds;
    Row("floor: bare thread round trip, and its share", Us(trip->realSeconds),
        Format("%.3f %%", floorShare * 100));
    if (floorShare >= kShareTarget)
        Line("  (the floor alone is over the target on this machine: waking the other thread, not "
             "the work done, sets this figure)");
}

void PrintMemory(const std::vector<PeakMemory>& peaks) {
    Line("5. Peak memory of the whole program during a 128 KiB update (resident set)");
    for (const PeakMemory& p : peaks) {
        const std::string title = p.face + " back end: peak, at the start";
        if (!p.measured) {
            Row(title.c_str(), "not run (no display)", "");
            continue;
        }
        if (!p.updated) {
            Row(title.c_str(), "update failed", "");
            continue;
        }
        Row(title.c_str(), Format("%.1f MiB", p.peakKb / 1024.0),
            Format("%.1f MiB", p.baseKb / 1024.0));
    }
}

} // namespace

void PrintTable(const Collector& results, const PhaseTable& phases,
                const std::vector<PeakMemory>& peaks) {
    const UpdateFigures small = UpdateOf(results, k64K);
    const UpdateFigures large = UpdateOf(results, k128K);
#ifdef NDEBUG
    Line("camera-updater benchmarks: release build, simulated camera, sleeps on a virtual clock");
#else
    Line("camera-updater benchmarks: NOT a release build, the figures do not stand for the system");
#endif
    Row("", "64 KiB", "128 KiB", "target");
    PrintUpdate(small, large);
    Line("");
    PrintPhases(phases);
    Line("");
    PrintProgress(results, small);
    Line("");
    PrintMemory(peaks);
}

void Collector::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        const std::string name = run.run_name.function_name;
        if (run.error_occurred) {
            m_figures[name].error = run.error_message;
            continue;
        }
        if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
        Figure& f = m_figures[name];
        const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
        f.cpuSeconds = run.GetAdjustedCPUTime() / unit;
        f.realSeconds = run.GetAdjustedRealTime() / unit;
        for (const auto& [key, counter] : run.counters) f.counters[key] = counter.value;
    }
}

std::optional<Collector::Figure> Collector::Find(const std::string& name) const {
    auto it = m_figures.find(name);
    if (it == m_figures.end()) return std::nullopt;
    return it->second;
}

} // namespace bench
