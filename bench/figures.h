// The benchmarks' names, and the one table that sets each figure beside its target.
#pragma once
#include "bench/instructions.h"
#include "bench/memory.h"
#include "bench/phases.h"
#include "bench/progress_cost.h"
#include "bench/real_driver.h"
#include "bench/spread.h"

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

inline const std::string kUpdateBench = "Update/";

inline std::string SizeLabel(int32_t size) {
    return size == 0x10000 ? "64K" : "128K";
}

void RegisterUpdateTime();

// Keeps the median, minimum and maximum of every benchmark's repetitions and prints nothing.
class Collector : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override;

    struct Figure {
        Spread cpuSeconds; // per iteration
        std::map<std::string, double> counters;
        std::string error;
    };
    std::optional<Figure> Find(const std::string& name) const;

private:
    std::map<std::string, Figure> m_figures;
};

struct Figures {
    std::string loadAtStart; // the machine's load averages over 1, 5 and 15 minutes
    std::string loadAtEnd;
    Collector times;
    InstructionCount instructions[2]; // 64 KiB, 128 KiB
    std::vector<PhaseCount> phases[2];
    ProgressCost progress[3]; // headless, GTK, the bare round trip under both
    std::vector<MemoryFigure> memory;
    std::string driverFiguresPath;
    std::optional<std::vector<DriverFigure>> driver;
};

void PrintTable(const Figures& figures);

// The first three fields of /proc/loadavg.
std::string LoadAverages();

} // namespace bench
