// The benchmarks' names, and the one table that sets each figure beside its target.
#pragma once
#include "bench/phases.h"
#include "bench/whole_program.h"

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

inline const std::string kUpdateBench = "Update/";
inline const std::string kCameraAloneBench = "CameraAlone/";
inline const std::string kNoWindowsBench = "ProgrammingPerBlock/no-windows";
inline const std::string kHeadlessBench = "ProgrammingPerBlock/headless";
inline const std::string kGtkBench = "ProgrammingPerBlock/gtk";
inline const std::string kRoundTripBench = "ThreadRoundTrip/condition-variable";

void RegisterUpdateCost();
void RegisterProgressCost();

// Keeps the median of every benchmark's repetitions and prints nothing.
class Collector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override;

    struct Figure {
        double cpuSeconds = 0;  // per iteration
        double realSeconds = 0; // per iteration
        std::map<std::string, double> counters;
        std::string error;
    };
    std::optional<Figure> Find(const std::string& name) const;

private:
    std::map<std::string, Figure> m_figures;
};

struct PeakMemory {
    std::string face;
    bool measured = false;
    bool updated = false;
    long baseKb = 0;
    long peakKb = 0;
};

struct PhaseTable {
    std::vector<PhaseCount> small;
    std::vector<PhaseCount> large;
};

void PrintTable(const Collector& results, const PhaseTable& phases,
                const std::vector<PeakMemory>& peaks);

} // namespace bench
