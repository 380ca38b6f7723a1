// Corruption that no request status reports: one bit of the data a request carries changes on
// its way. The update's verify reads a sample of the flash, so a block changed on its way to the
// flash mostly goes unseen; how often the program still says "Update complete!" is printed per
// phase. That figure is the limit of a sampled verify, not a fault of the sweep.
#include "sweep.h"

#include "support/camera_fixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>

namespace reliability {
namespace {

// The camera's corruption fault itself.
using SilentCorruption = CameraTest;

int BitsApart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int bits = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        bits += std::popcount<uint8_t>(a[i] ^ b[i]);
    return bits;
}

TEST_F(SilentCorruption, ChangesOneBitOfAWrittenBlockAndReportsSuccess) {
    camera->controller.flash.protection = 0;
    const uint8_t block[8] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    for (uint32_t seed : {1u, 2u, 77u}) {
        std::fill(camera->controller.flash.memory.begin(), camera->controller.flash.memory.end(),
                  0xFF);
        camera->ClearTrace();
        camera->CorruptAt(camera->RequestCount(), seed);
        ASSERT_EQ(device.WriteFlash8(0x12, 0x40, block), 1);
        const auto& flash = camera->controller.flash.memory;
        const std::vector<uint8_t> written(flash.begin() + 0x1240, flash.begin() + 0x1248);
        EXPECT_EQ(BitsApart(written, {block, block + 8}), 1) << "seed " << seed;
        // The trace keeps what the host sent.
        EXPECT_EQ(camera->Trace().back().sent,
                  std::vector<uint8_t>(
                      {0x40, 0x12, 0x08, 0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}));
    }
}

TEST_F(SilentCorruption, ChangesOneBitOfAReplyAndTheSameSeedTheSameBit) {
    camera->controller.flash.memory[0x2000] = 0x5A;
    uint8_t clean[8] = {};
    ASSERT_EQ(device.ReadFlash8(0x20, 0x00, clean), 1);
    std::vector<std::vector<uint8_t>> reads;
    for (int i = 0; i < 2; ++i) {
        // A read is a set that names the block, then the get that brings it back.
        camera->CorruptAt(camera->RequestCount(), 9); // the set carries no data: left alone
        camera->CorruptAt(camera->RequestCount() + 1, 5);
        uint8_t out[8] = {};
        ASSERT_EQ(device.ReadFlash8(0x20, 0x00, out), 1);
        reads.emplace_back(out, out + 8);
    }
    EXPECT_EQ(BitsApart(reads[0], {clean, clean + 8}), 1);
    EXPECT_EQ(reads[0], reads[1]);
    EXPECT_EQ(camera->controller.flash.memory[0x2000], 0x5A) << "the flash itself is intact";
}

// Requests whose data the camera can change: written values and blocks, and replies.
bool CarriesData(const sim::Request& r) {
    if (r.IsGet()) return r.selector == 1 || r.selector == 3 || r.selector == 4;
    if (r.selector == 1) return r.sent.size() == 4 && r.sent[3] == 0x00;
    return r.selector == 3 && r.sent.size() == 11 && !(r.sent[2] & 0x80);
}

TEST(SilentCorruptionSweep, HowOftenTheUpdateStillReportsSuccess) {
    const Baseline baseline = RunBaseline(kImage64K);
    ASSERT_FALSE(baseline.phases.empty());
    // Programming in CI: an odd stride, so the sample does not fall in step with the verify's
    // 1 KiB.
    const Sampling sampling = SamplingFromEnvironment(1);
    const Sampling programming = SamplingFromEnvironment(29);

    char name[64];
    std::snprintf(name, sizeof name, "corruption-%d", sampling.shard);
    Tally::Forget(name);
    Tally tally;
    const std::string row = "64K image, one bit changed in request k";
    for (int p = 0; p < kPhaseCount; ++p) {
        const auto& indices = baseline.byPhase[static_cast<size_t>(p)];
        const Sampling& s = p == static_cast<int>(Phase::Programming) ? programming : sampling;
        int candidates = 0;
        for (int k : indices) {
            if (!CarriesData(baseline.trace[static_cast<size_t>(k)])) continue;
            if (!s.Takes(candidates++)) continue;
            RunResult r;
            {
                ProgramRun run(kImage64K);
                run.camera->CorruptAt(k, static_cast<uint32_t>(k));
                r = run.Run();
            }
            const Phase phase = static_cast<Phase>(p);
            tally.Add(row, phase, "runs");
            tally.Add(row, phase, EndingName(r.ending));
            if (r.ending == Ending::Complete && !r.flashIsImage) tally.Add(row, phase, "unnoticed");
            if (r.ending == Ending::Failed && r.flashIsImage) tally.Add(row, phase, "false alarm");
            EXPECT_FALSE(r.stalled) << "request " << k;
            EXPECT_NE(r.ending, Ending::Other) << "request " << k;
        }
    }
    // Every block changed on its way reaches the flash changed: the fault does what it says.
    EXPECT_EQ(tally.Count(row, Phase::Programming, "failed") +
                  tally.Count(row, Phase::Programming, "unnoticed"),
              tally.Count(row, Phase::Programming, "runs"));

    tally.Save(name);
    std::printf(
        "%s",
        tally.Table({"runs", "complete", "unnoticed", "failed", "false alarm", "refused"}).c_str());
    const int runs = tally.Count(row, Phase::Programming, "runs");
    if (runs > 0)
        std::printf("programming: %d of %d corrupted updates reported success (%.1f%%)\n",
                    tally.Count(row, Phase::Programming, "unnoticed"), runs,
                    100.0 * tally.Count(row, Phase::Programming, "unnoticed") / runs);
}

} // namespace
} // namespace reliability
