// The program the table measures from outside, built without GTK:
//   --whole-program       the whole updater on the headless back end, one 128 KiB update;
//                         its memory is read by the process that started it
//   --instructions=<size> one update of <size> bytes through the device object, with no
//                         windows, for callgrind to count (collection toggled on CountedUpdate)
// It prints "<updated> <requests>", the whole program also its peak resident set and its
// proportional set as it ends.
#include "bench/child_process.h"
#include "bench/scenario.h"
#include "bench/whole_program.h"
#include "platform/rt/clock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// Out of line, so callgrind finds it by name.
__attribute__((noinline)) int CountedUpdate(CXuDevice& device) {
    return RunUpdate(device);
}

} // namespace bench

namespace {

constexpr char kInstructions[] = "--instructions=";

int CountOne(int32_t size) {
    if (size != bench::k64K && size != bench::k128K) return 2;
    rt::ScopedVirtualClock clock;
    std::shared_ptr<sim::Camera> camera = sim::FactoryCamera(bench::CameraOptions(size));
    camera->SetTracing(false);
    int updated = 0;
    {
        CXuDevice device;
        bench::Prepare(device, camera, bench::ImageBytes(size));
        updated = bench::CountedUpdate(device);
    }
    std::printf("%d %d\n", updated, camera->RequestCount());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--whole-program") == 0) {
        const bench::ProgramRun run =
            bench::RunWholeProgram(bench::Face::Headless, bench::k128K, false);
        bench::PrintEndReport(run.updated, run.requests.requests);
        return 0;
    }
    if (argc == 2 && std::strncmp(argv[1], kInstructions, std::strlen(kInstructions)) == 0)
        return CountOne(std::atoi(argv[1] + std::strlen(kInstructions)));
    std::fprintf(stderr, "usage: %s --whole-program | --instructions=65536|131072\n", argv[0]);
    return 2;
}
