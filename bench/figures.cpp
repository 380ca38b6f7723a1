/*
 * Prints the benchmark table from a Figures value in five sections: request cost, the modelled
 * minimum time with its CPU share, requests by phase, progress-reporting cost and peak memory.
 * Each section compares its figures with a target and prints "ok" or "OVER" when everything needed
 * was measured. Collector receives the benchmark library's runs. It keeps each benchmark's median,
 * min and max CPU seconds, the median's counters or an error, under the benchmark's name. The
 * sections look those figures up with Find.
 */
#include "bench/figures.h"

#include "bench/scenario.h"
#include "bench/traced_update.h"

#include <cstdio>
#include <fstream>
#include <thread>

namespace bench {
namespace {

// The per-request CPU target is 0.5 µs in seconds. It is checked against the slowest run of each
// size, not the median.
constexpr double kPerRequestTarget = 0.5e-6;
// 1 % as a fraction. Section 2 checks every run's share against it, section 4 only the median
// share.
constexpr double kShareTarget = 0.01;
// The column order of sections 1 and 2: index 0 is 64 KiB and index 1 is 128 KiB, matching the
// indexes of instructions and phases.
constexpr int32_t kSizes[] = {k64K, k128K};

const char* Verdict(bool met) {
    return met ? "ok" : "OVER";
}

void Line(const char* text) {
    std::printf("%s\n", text);
}

// The fixed widths keep the name, the two size columns, the target and the verdict aligned under
// the header row that PrintTable prints first.
void Row(const std::string& name, const std::string& a, const std::string& b,
         const std::string& target = "", const std::string& verdict = "") {
    std::printf("  %-54s %24s %24s   %-16s %s\n", name.c_str(), a.c_str(), b.c_str(),
                target.c_str(), verdict.c_str());
}

// Formats one number; anything past 63 characters is cut off.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Count(int n) {
    return std::to_string(n);
}

// "0.201 us [0.195-0.230]": the median, then the range over the runs.
std::string Spreaded(const Spread& s, double scale, const char* unit, const char* format) {
    // An unmeasured spread prints as "-", so a column with no figures stays readable.
    if (!s.measured) return "-";
    const std::string f = format;
    char text[96];
    // The format is built at run time from `format` three times. With "%.3f", a scale of 1e6 and a
    // median of 2.01e-7 s, it prints "0.201 us" followed by the bracketed min-max.
    std::snprintf(text, sizeof text, (f + " %s [" + f + "-" + f + "]").c_str(), s.median * scale,
                  unit, s.min * scale, s.max * scale);
    return text;
}

// Scales all three points alike, so a per-run total becomes a per-request figure or a share
// without changing which run is the min or the max.
Spread Scaled(Spread s, double factor) {
    s.median *= factor;
    s.min *= factor;
    s.max *= factor;
    return s;
}

// The least time an update can take: one transfer time per request, plus the pauses the procedure
// sleeps.
struct Modelled {
    int requests = 0;
    double transfers = 0;
    double pauses = 0;
    double Total() const { return transfers + pauses; }
};

Modelled ModelledMinimum(int32_t size) {
    const TracedUpdate& run = TracedUpdateOf(size);
    Modelled m;
    // One request per trace entry of the traced update of that size. A pausedMs of 1500 gives 1.5
    // s of pauses.
    m.requests = static_cast<int>(run.trace.size());
    m.transfers = m.requests * kTransferSeconds;
    m.pauses = static_cast<double>(run.pausedMs) / 1000;
    return m;
}

void PrintCost(const Figures& f) {
    Line("1. Cost per extension-unit request on the simulated camera");
    const InstructionCount& s = f.instructions[0];
    const InstructionCount& l = f.instructions[1];
    Row("requests of the update", Count(s.requests), Count(l.requests));
    Line("   instructions per request, counted by callgrind over one whole update");
    // If either size lacks a count, both columns show their error text instead of the three rows.
    if (!s.measured || !l.measured) {
        Row("  not measured", s.error, l.error);
    } else {
        Row("  the system's own (above the extension-unit port)", Format("%.1f", s.system),
            Format("%.1f", l.system));
        Row("  the simulated camera (below the port)", Format("%.1f", s.camera),
            Format("%.1f", l.camera));
        Row("  whole", Format("%.1f", s.whole), Format("%.1f", l.whole));
    }
    Line("   CPU time per request, system and camera together, median [min-max] of the runs");
    Spread perRequest[2];
    std::string text[2];
    for (int i = 0; i < 2; ++i) {
        // Benchmarks are looked up by the name kUpdateBench followed by the size label. A missing
        // entry shows "not run", and a failed one shows its error.
        const auto time = f.times.Find(kUpdateBench + SizeLabel(kSizes[i]));
        if (!time || !time->error.empty()) {
            text[i] = time ? time->error : "not run";
            continue;
        }
        // The per-run CPU seconds are divided by the median run's "requests" counter. For example,
        // 0.5 ms over 2,500 requests is 0.2 µs, printed as 0.200 us.
        perRequest[i] = Scaled(time->cpuSeconds, 1.0 / time->counters.at("requests"));
        text[i] = Spreaded(perRequest[i], 1e6, "us", "%.3f");
    }
    const bool measured = perRequest[0].measured && perRequest[1].measured;
    // Checked against max, so every run of both sizes must be within the target.
    const bool met = measured && perRequest[0].max <= kPerRequestTarget &&
                     perRequest[1].max <= kPerRequestTarget;
    // The verdict is left blank unless both sizes were measured.
    Row("  whole cost, " + Count(kRuns) + " runs", text[0], text[1], "<= 0.5 us (all)",
        measured ? Verdict(met) : "");
}

void PrintModelled(const Figures& f) {
    Line("2. The least time the update takes on a high-speed camera (modelled), and its CPU time");
    const Modelled s = ModelledMinimum(k64K);
    const Modelled l = ModelledMinimum(k128K);
    Row(Format("transfers: requests x %.0f us", kTransferSeconds * 1e6),
        Format("%.3f s", s.transfers), Format("%.3f s", l.transfers));
    Line("     (one control transfer per high-speed microframe: 8 microframes per 1 ms frame)");
    Row("pauses the procedure sleeps", Format("%.3f s", s.pauses), Format("%.3f s", l.pauses));
    Row("modelled minimum", Format("%.3f s", s.Total()), Format("%.3f s", l.Total()));
    // The driver figures are optional. Absent means the end-to-end script was not run, and empty
    // means its file held no figures.
    if (!f.driver) {
        Line("  real uvcvideo driver: not measured (run scripts/usb-e2e)");
    } else if (f.driver->empty()) {
        std::printf("  real uvcvideo driver: no figures in %s\n", f.driverFiguresPath.c_str());
    } else {
        std::printf("  real uvcvideo driver, from %s:\n", f.driverFiguresPath.c_str());
        for (const DriverFigure& d : *f.driver) Row("  " + d.name, d.value + " " + d.unit, "");
    }
    std::string text[2];
    Spread shares[2];
    for (int i = 0; i < 2; ++i) {
        const auto time = f.times.Find(kUpdateBench + SizeLabel(kSizes[i]));
        // A size with no timing leaves its CPU text blank and its share unscaled.
        if (!time || !time->error.empty()) continue;
        const Spread& cpu = time->cpuSeconds;
        text[i] = Spreaded(cpu, 1e3, "ms", "%.2f");
        // The share is the CPU time over that size's modelled minimum: 2 ms over 0.4 s is 0.005,
        // printed as 0.500 %.
        shares[i] = Scaled(cpu, 1 / (i == 0 ? s : l).Total());
    }
    Row("CPU time of the update, system and camera", text[0], text[1]);
    const bool measured = shares[0].measured && shares[1].measured;
    Row("its share of the modelled minimum", Spreaded(shares[0], 100, "%", "%.3f"),
        Spreaded(shares[1], 100, "%", "%.3f"), "<= 1 % (all)",
        measured ? Verdict(shares[0].max <= kShareTarget && shares[1].max <= kShareTarget) : "");
}

void PrintPhases(const Figures& f) {
    Line("3. Requests by phase, against the least this procedure needs");
    Line("   (the procedure identifies the flash twice: to lift its write protection and again to");
    Line("   erase it; the 128 KiB GPIO preset reads three registers whose values it drops)");
    std::printf("  %-30s %9s %9s %9s %9s   %s\n", "", "64 KiB", "least", "128 KiB", "least",
                "excess");
    int excessTotal = 0;
    const std::vector<PhaseCount>& small = f.phases[0];
    const std::vector<PhaseCount>& large = f.phases[1];
    // Phases are paired by index, and only as many as both sizes have are printed.
    for (size_t p = 0; p < small.size() && p < large.size(); ++p) {
        const PhaseCount& s = small[p];
        const PhaseCount& l = large[p];
        // A negative request count marks a phase the trace did not contain. Such a phase adds
        // nothing to the excess.
        const bool found = s.requests >= 0 && l.requests >= 0;
        // The excess of both sizes together: 12 requests against a least of 10 at 64 KiB, plus 14
        // against 12 at 128 KiB, gives +4.
        const int excess = found ? (s.requests - s.least) + (l.requests - l.least) : 0;
        excessTotal += excess;
        std::printf("  %-30s %9d %9d %9d %9d   %s\n", s.name.c_str(), s.requests, s.least,
                    l.requests, l.least,
                    !found        ? "phase not found"
                    : excess == 0 ? "0"
                                  : Format("%+.0f", excess).c_str());
    }
    // Any nonzero total of the excess prints "FINDING" under the excess column.
    std::printf("  %-30s %39s   %s\n", "", "", excessTotal == 0 ? "none in excess" : "FINDING");
}

// Section 4 has a column per back end and one for the floor under both.
void Row3(const std::string& name, const std::string values[3], const std::string& target = "",
          const std::string& verdict = "") {
    std::printf("  %-48s %24s %24s %24s   %-15s %s\n", name.c_str(), values[0].c_str(),
                values[1].c_str(), values[2].c_str(), target.c_str(), verdict.c_str());
}

// Fills the three section-4 columns by applying `pick` to each back end's figures. A back end with
// an error shows the error instead.
template <class Pick>
void ProgressRow(const Figures& f, const std::string& name, const Pick& pick,
                 const std::string& target = "", const std::string& verdict = "") {
    std::string values[3];
    for (int i = 0; i < 3; ++i)
        values[i] = f.progress[i].error.empty() ? pick(f.progress[i]) : f.progress[i].error;
    Row3(name, values, target, verdict);
}

void PrintProgress(const Figures& f) {
    Line("4. Progress reporting at a camera's pace, 64 KiB: every request takes the modelled");
    Line("   transfer time (slept); at each new bar position the worker waits for the UI thread.");
    Line("   The floor: the same pace and positions, each hand-off a bare wake of a waiting "
         "thread.");
    Line(("   Median [min-max] over " + Count(kRuns) + " runs each").c_str());
    const std::string heads[3] = {"headless", "GTK", "floor: bare round trip"};
    Row3("", heads);
    ProgressRow(f, "hand-offs to the UI thread per update",
                [](const ProgressCost& c) { return Count(c.handOffs); });
    // Turns a pointer to one of ProgressCost's spreads into a picker that prints it in
    // microseconds. The seconds picker below works the same way.
    const auto us = [](const Spread ProgressCost::*field) {
        return [field](const ProgressCost& c) { return Spreaded(c.*field, 1e6, "us", "%.1f"); };
    };
    Line("   the worker's time from one programmed block to the next:");
    ProgressRow(f, "  with a hand-off, median", us(&ProgressCost::handOffMedian));
    ProgressRow(f, "  with a hand-off, 90th percentile", us(&ProgressCost::handOffP90));
    ProgressRow(f, "  without one (reference), median", us(&ProgressCost::plainMedian));
    const auto seconds = [](const Spread ProgressCost::*field) {
        return [field](const ProgressCost& c) { return Spreaded(c.*field, 1, "s", "%.3f"); };
    };
    ProgressRow(f, "paced update as modelled: transfers + pauses",
                seconds(&ProgressCost::modelledSeconds));
    ProgressRow(f, "  as it ran here (the sleeps overshoot)", seconds(&ProgressCost::ranSeconds));
    const ProgressCost& h = f.progress[0];
    const ProgressCost& g = f.progress[1];
    const ProgressCost& floor = f.progress[2];
    const bool measured = h.error.empty() && g.error.empty();
    // Unlike section 2, this checks only the median, and strictly below the target. The floor
    // column never decides the verdict.
    const bool met = measured && h.share.median < kShareTarget && g.share.median < kShareTarget;
    ProgressRow(
        f, "all hand-offs' share of the paced update",
        [](const ProgressCost& c) { return Spreaded(c.share, 100, "%", "%.3f"); }, "< 1 % (median)",
        measured ? Verdict(met) : "");
    // When even the floor's median share reaches the target, a note says that waking a thread, not
    // the work, sets the figure.
    if (floor.error.empty() && floor.share.median >= kShareTarget)
        Line(
            "  (the floor alone is over the target on this machine: waking another thread, not the "
            "work done, sets the figure)");
}

void PrintMemory(const Figures& f) {
    Line("5. Memory of the whole program over a 128 KiB update on the simulated camera, each");
    Line("   program started alone (peak resident set as the kernel counts it; peak proportional");
    Line("   set, shared pages split among their users, sampled every millisecond)");
    Row("", "peak RSS", "peak PSS");
    for (const MemoryFigure& m : f.memory) {
        if (!m.error.empty()) {
            Row(m.label, m.error, "");
            continue;
        }
        // KiB become MiB: 20480 KiB prints as 20.0 MiB.
        Row(m.label, Format("%.1f MiB", m.peakRssKb / 1024.0),
            Format("%.1f MiB", m.peakPssKb / 1024.0));
    }
}

} // namespace

void PrintTable(const Figures& f) {
#ifdef NDEBUG
    Line("camera-updater benchmarks: release build, simulated camera, sleeps on a virtual clock");
#else
    Line("camera-updater benchmarks: NOT a release build, the figures do not stand for the system");
#endif
    // hardware_concurrency may report 0 when the core count is unknown.
    std::printf("machine: %u cores; load average %s at the start, %s at the end (timed figures\n"
                "move with it, counted ones do not)\n",
                std::thread::hardware_concurrency(), f.loadAtStart.c_str(), f.loadAtEnd.c_str());
    Row("", "64 KiB", "128 KiB", "target");
    PrintCost(f);
    Line("");
    PrintModelled(f);
    Line("");
    PrintPhases(f);
    Line("");
    PrintProgress(f);
    Line("");
    PrintMemory(f);
}

std::string LoadAverages() {
    // Reads the 1-, 5- and 15-minute load averages. An unreadable file gives blanks around two
    // spaces.
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void Collector::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        const std::string name = run.run_name.function_name;
        // A failed benchmark keeps its error, and any rows it has are skipped.
        if (run.error_occurred) {
            m_figures[name].error = run.error_message;
            continue;
        }
        // Only aggregate rows are used; each repetition's own row is ignored.
        if (run.run_type != Run::RT_Aggregate) continue;
        Figure& f = m_figures[name];
        const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
        // GetAdjustedCPUTime is in the run's time unit, and dividing by the unit's multiplier
        // gives seconds: 200,000 ns gives 0.0002 s.
        const double cpu = run.GetAdjustedCPUTime() / unit;
        // Any aggregate row marks the figure measured, including ones such as mean that fill no
        // field.
        f.cpuSeconds.measured = true;
        if (run.aggregate_name == "median") {
            f.cpuSeconds.median = cpu;
            // Counters come from the median row only, which the per-request figure divides by.
            for (const auto& [key, counter] : run.counters) f.counters[key] = counter.value;
        } else if (run.aggregate_name == "min") {
            f.cpuSeconds.min = cpu;
        } else if (run.aggregate_name == "max") {
            f.cpuSeconds.max = cpu;
        }
    }
}

// Returns a copy of the figure, or nothing when no row came under that name.
std::optional<Collector::Figure> Collector::Find(const std::string& name) const {
    auto it = m_figures.find(name);
    if (it == m_figures.end()) return std::nullopt;
    return it->second;
}

} // namespace bench
