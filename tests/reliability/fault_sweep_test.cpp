// Whole updates with one fault at request k, for every k the update makes (or an even sample of
// them): a failing status, S_FALSE, the camera unplugged from k on, the control interface
// refused from k on. Every run must end, without a stall, in bounded virtual time, and may say
// "Update complete!" only with the image in the flash byte for byte.
#include "sweep.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace reliability {
namespace {

// The longest a run may take in virtual time: the flash busy wait at its limit, with room.
constexpr uint64_t kVirtualLimitMs = 120'000;
constexpr int kReportedFaults = 20;

const std::vector<std::string> kColumns = {"complete",      "failed",      "refused", "other",
                                           "false success", "false alarm", "max ms"};

struct SweepCase {
    const char* name;
    int imageSize;
    int ciStride;
};

void PrintTo(const SweepCase& c, std::ostream* out) {
    *out << c.name;
}

class FaultSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(FaultSweep, EveryRunEndsAndClaimsSuccessOnlyWithTheImageInFlash) {
    const SweepCase& c = GetParam();
    const Baseline baseline = RunBaseline(c.imageSize);
    ASSERT_EQ(baseline.result.ending, Ending::Complete);
    ASSERT_TRUE(baseline.result.flashIsImage);
    ASSERT_FALSE(baseline.phases.empty()) << "the clean run's requests do not show every phase";

    const Sampling sampling = SamplingFromEnvironment(c.ciStride);
    const std::string size = c.imageSize == kImage128K ? "128K" : "64K";
    char name[64];
    std::snprintf(name, sizeof name, "sweep-%s-%d", size.c_str(), sampling.shard);
    Tally::Forget(name);
    Tally tally;
    int unsound = 0;
    for (size_t kindIndex = 0; kindIndex < kFaultKinds.size(); ++kindIndex) {
        const FaultKind kind = kFaultKinds[kindIndex];
        // Each kind starts the stride at another index, so that a sample still reaches every
        // index with some fault when the stride is no more than the number of kinds.
        const int offset = static_cast<int>(kindIndex) % sampling.stride;
        const std::string row = size + " image, " + FaultName(kind);
        std::vector<uint64_t> maxMs(kPhaseCount, 0);
        for (int k = 0; k < static_cast<int>(baseline.phases.size()); ++k) {
            if (k < offset || !sampling.Takes(k - offset)) continue;
            const Phase phase = baseline.phases[static_cast<size_t>(k)];
            RunResult r;
            {
                ProgramRun run(c.imageSize);
                Arm(*run.camera, kind, k);
                r = run.Run();
            }
            tally.Add(row, phase, EndingName(r.ending));
            if (r.ending == Ending::Complete && !r.flashIsImage)
                tally.Add(row, phase, "false success");
            if (r.ending == Ending::Failed && r.flashIsImage) tally.Add(row, phase, "false alarm");
            uint64_t& longest = maxMs[static_cast<size_t>(phase)];
            longest = std::max(longest, r.virtualMs);

            // A refused control interface takes no request; every other fault is request k's.
            const bool reached =
                kind == FaultKind::ControlRefusedFrom ? r.requests >= k : r.requests > k;
            const bool sound = reached && !r.stalled && r.ending != Ending::Other &&
                               r.virtualMs <= kVirtualLimitMs &&
                               (r.ending != Ending::Complete || r.flashIsImage);
            if (!sound && unsound++ < kReportedFaults)
                ADD_FAILURE() << FaultName(kind) << " at request " << k << " (" << PhaseName(phase)
                              << "): reached " << reached << ", ending " << EndingName(r.ending)
                              << ", flash is image " << r.flashIsImage << ", stalled " << r.stalled
                              << ", " << r.virtualMs << " ms virtual";
        }
        for (int p = 0; p < kPhaseCount; ++p)
            if (maxMs[static_cast<size_t>(p)] > 0)
                tally.Add(row, static_cast<Phase>(p), "max ms",
                          static_cast<int>(maxMs[static_cast<size_t>(p)]));
    }
    EXPECT_EQ(unsound, 0) << "runs that never reached their armed request, stalled, ran past the "
                             "time limit or said \"Update complete!\" without the image in the "
                             "flash";

    tally.Save(name);
    std::printf("%zu requests in a clean run; every %d-th index, shard %d of %d\n%s",
                baseline.phases.size(), sampling.stride, sampling.shard + 1, sampling.shards,
                tally.Table(kColumns).c_str());
}

INSTANTIATE_TEST_SUITE_P(Images, FaultSweep,
                         ::testing::Values(SweepCase{"Image64K", kImage64K, 4},
                                           SweepCase{"Image128K", kImage128K, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace reliability
