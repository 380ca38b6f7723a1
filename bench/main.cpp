// Measures every figure, then prints the one table. Started with --whole-program=gtk, it is
// instead the child that runs the whole program once on a 128 KiB update with the GTK back end,
// so that its memory is the program's own and not the benchmarks'.
#include "bench/child_process.h"
#include "bench/figures.h"
#include "bench/phases.h"
#include "bench/scenario.h"
#include "bench/traced_update.h"
#include "bench/whole_program.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kDriverFigures[] = "--usb-e2e-figures=";

int RunGtkChild(int argc, char** argv) {
    if (!bench::StartGtkFace(&argc, &argv)) return 2;
    const bench::ProgramRun run = bench::RunWholeProgram(bench::Face::Gtk, bench::k128K, false);
    bench::PrintEndReport(run.updated, run.requests.requests);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], bench::kGtkChildFlag) == 0) return RunGtkChild(argc, argv);

    bench::Figures figures;
    figures.loadAtStart = bench::LoadAverages();
    figures.driverFiguresPath = "build/usb-e2e/figures.txt";
    if (argc > 1 && std::strncmp(argv[1], kDriverFigures, std::strlen(kDriverFigures)) == 0) {
        figures.driverFiguresPath = argv[1] + std::strlen(kDriverFigures);
        argv[1] = argv[0];
        --argc;
        ++argv;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const bool gtk = bench::StartGtkFace(&argc, &argv);

    bench::RegisterUpdateTime();
    benchmark::RunSpecifiedBenchmarks(&figures.times);
    benchmark::Shutdown();

    const int32_t sizes[] = {bench::k64K, bench::k128K};
    for (int i = 0; i < 2; ++i) {
        figures.instructions[i] = bench::CountInstructions(sizes[i]);
        figures.phases[i] = bench::CountPhases(bench::TracedUpdateOf(sizes[i]));
    }
    figures.progress[0] = bench::MeasureProgressCost(bench::Face::Headless);
    figures.progress[1] = bench::MeasureProgressCost(bench::Face::Gtk);
    figures.progress[2] = bench::MeasureRoundTripFloor();
    figures.memory = bench::MeasureMemory(gtk);
    figures.driver = bench::ReadDriverFigures(figures.driverFiguresPath);
    figures.loadAtEnd = bench::LoadAverages();
    bench::PrintTable(figures);
    return 0;
}
