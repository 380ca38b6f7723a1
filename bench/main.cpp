// Runs every benchmark, then prints the one table. Started with --whole-program=<face>, it is
// instead the child that runs the whole program once on a 128 KiB update and reports its
// memory, so the figure is the program's own and not the benchmarks'.
#include "bench/figures.h"
#include "bench/phases.h"
#include "bench/scenario.h"
#include "bench/traced_update.h"
#include "bench/whole_program.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr char kChildFlag[] = "--whole-program=";

int RunChild(const std::string& faceName, int argc, char** argv) {
    const bench::Face face = faceName == "gtk" ? bench::Face::Gtk : bench::Face::Headless;
    if (face == bench::Face::Gtk && !bench::StartGtkFace(&argc, &argv)) return 2;
    const bench::ProgramRun run = bench::RunWholeProgram(face, bench::k128K);
    std::printf("%d %ld %ld\n", run.updated ? 1 : 0, run.peakKb, run.baseKb);
    return 0;
}

std::string ThisProgram() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = 0;
    return path;
}

bench::PeakMemory MeasureInChild(const std::string& face, const std::string& title) {
    bench::PeakMemory peak;
    peak.face = title;
    const std::string program = ThisProgram();
    if (program.empty()) return peak;
    const std::string command = "'" + program + "' " + kChildFlag + face + " 2>/dev/null";
    FILE* child = ::popen(command.c_str(), "r");
    if (!child) return peak;
    int updated = 0;
    peak.measured = std::fscanf(child, "%d %ld %ld", &updated, &peak.peakKb, &peak.baseKb) == 3;
    peak.updated = updated == 1;
    if (::pclose(child) != 0) peak.measured = false;
    return peak;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strncmp(argv[1], kChildFlag, std::strlen(kChildFlag)) == 0)
        return RunChild(argv[1] + std::strlen(kChildFlag), argc, argv);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::StartGtkFace(&argc, &argv);

    bench::RegisterUpdateCost();
    bench::RegisterProgressCost();
    bench::Collector results;
    benchmark::RunSpecifiedBenchmarks(&results);
    benchmark::Shutdown();

    const bench::PhaseTable phases{bench::CountPhases(bench::TracedUpdateOf(bench::k64K)),
                                   bench::CountPhases(bench::TracedUpdateOf(bench::k128K))};
    // This process keeps its display connection while the GTK child runs, as a desktop session
    // would: the first GTK client on a fresh X server also loads a GL driver to probe visuals.
    std::vector<bench::PeakMemory> peaks{MeasureInChild("headless", "headless")};
    if (bench::GtkFaceAvailable())
        peaks.push_back(MeasureInChild("gtk", "GTK"));
    else
        peaks.push_back({"GTK"});
    bench::PrintTable(results, phases, peaks);
    return 0;
}
