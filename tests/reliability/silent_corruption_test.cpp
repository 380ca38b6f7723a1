// Corruption that no request status reports: one bit of the data a request carries, of the
// address it names, of its read/write choice or of its flash bank changes on its way. The update's
// verify reads a sample of the flash, so a block changed on its way to the flash mostly goes
// unseen; how often the program still says "Update complete!" is printed per phase. That figure is
// the limit of a sampled verify, not a fault of the sweep.
#include "sweep.h"

#include "sim/flash_parts.h"
#include "support/camera_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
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

// A write's address, read/write bit and bank bit changed on their way: the block lands
// elsewhere, is not written at all, or lands in the other bank, and the status says success.
struct FieldCase {
    const char* name;
    sim::Corruption what;
    uint32_t seed;
    uint32_t landsAt; // where the block lands; UINT32_MAX: nowhere
};

class FieldCorruption : public CameraTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldCorruption, MovesOrDropsTheWrittenBlock) {
    const FieldCase& c = GetParam();
    camera->controller.flash.Fit(sim::parts::kC22013);
    camera->controller.flash.protection = 0;
    auto& flash = camera->controller.flash.memory;
    std::fill(flash.begin(), flash.end(), 0xFF);
    const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    camera->CorruptAt(camera->RequestCount(), c.seed, c.what);
    ASSERT_EQ(device.WriteFlash8(0x12, 0x40, block), 1);
    for (uint32_t at = 0; at < flash.size(); at += 8) {
        const bool written = std::equal(block, block + 8, flash.begin() + at);
        EXPECT_EQ(written, at == c.landsAt) << std::hex << "at 0x" << at;
    }
}

// Seed 11 picks address bit 0x0400.
INSTANTIATE_TEST_SUITE_P(
    Fields, FieldCorruption,
    ::testing::Values(FieldCase{"AddressBit", sim::Corruption::Address, 11, 0x1640},
                      FieldCase{"ReadWriteBit", sim::Corruption::ReadWrite, 0, UINT32_MAX},
                      FieldCase{"BankBit", sim::Corruption::Bank, 0, 0x11240}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SilentCorruption, AShortReplyFillsPartOfTheBufferAndSaysHowMuch) {
    camera->SetFaultPlan([](int, const sim::Request& r) {
        sim::PlannedFault fault;
        if (r.IsGet()) fault.replyBytes = 5;
        return fault;
    });
    camera->controller.flash.memory[0x2000] = 0x5A;
    camera->controller.flash.memory[0x2001] = 0x6B;
    camera->controller.flash.memory[0x2002] = 0x7C;
    IBaseFilter* filter = camera->NewFilter();
    IKsControl* control = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IKsControl, reinterpret_cast<void**>(&control)), S_OK);
    KSP_NODE node{};
    node.Property.Set = PROPSETID_CAMERA_XU;
    node.Property.Id = 3;
    node.Property.Flags = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY;
    node.NodeId = 1;
    uint8_t read[11] = {0x00, 0x20, 0x88};
    ULONG returned = 0;
    EXPECT_EQ(control->KsProperty(&node.Property, sizeof node, read, sizeof read, &returned), S_OK);
    node.Property.Flags = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY;
    uint8_t reply[11];
    std::fill(std::begin(reply), std::end(reply), 0xEE);
    EXPECT_EQ(control->KsProperty(&node.Property, sizeof node, reply, sizeof reply, &returned),
              S_OK);
    EXPECT_EQ(returned, 5u);
    EXPECT_EQ(
        std::vector<uint8_t>(reply, reply + 11),
        std::vector<uint8_t>({0x00, 0x20, 0x88, 0x5A, 0x6B, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    control->Release();
    filter->Release();
}

TEST_F(SilentCorruption, AFaultPlanSetsTheStatusOrTheValueARegisterReads) {
    camera->controller.chipId = 0x16;
    camera->SetFaultPlan([](int index, const sim::Request&) {
        sim::PlannedFault fault;
        if (index == 0) fault.status = S_FALSE; // the first read's set
        if (index == 2) fault.replyAt2 = 0x89;  // the second read's get
        return fault;
    });
    uint8_t value = 0;
    EXPECT_EQ(device.ReadAsicRegister(0x101F, &value), S_FALSE);
    EXPECT_EQ(device.ReadAsicRegister(0x101F, &value), 0);
    EXPECT_EQ(value, 0x89);
    EXPECT_EQ(device.ReadAsicRegister(0x101F, &value), 0);
    EXPECT_EQ(value, 0x16);
}

// One corruption sweep: an image size, what changes, and the sample CI takes.
struct CorruptionCase {
    const char* name;
    int imageSize;
    sim::Corruption what;
    int ciStride;            // outside programming
    int ciProgrammingStride; // odd, so it does not fall in step with the verify's 1 KiB
};

void PrintTo(const CorruptionCase& c, std::ostream* out) {
    *out << c.name;
}

const char* CorruptionName(sim::Corruption what) {
    switch (what) {
    case sim::Corruption::Data:
        return "one data bit";
    case sim::Corruption::Address:
        return "one address bit";
    case sim::Corruption::ReadWrite:
        return "read/write bit";
    case sim::Corruption::Bank:
        return "bank bit";
    }
    return "?";
}

class SilentCorruptionSweep : public ::testing::TestWithParam<CorruptionCase> {};

TEST_P(SilentCorruptionSweep, HowOftenTheUpdateStillReportsSuccess) {
    const CorruptionCase& c = GetParam();
    const Baseline baseline = RunBaseline(c.imageSize);
    ASSERT_FALSE(baseline.phases.empty());
    const Sampling sampling = SamplingFromEnvironment(c.ciStride);
    const Sampling programming = SamplingFromEnvironment(c.ciProgrammingStride);

    char name[64];
    std::snprintf(name, sizeof name, "corruption-%s-%d", c.name, sampling.shard);
    Tally::Forget(name);
    Tally tally;
    const std::string row = std::string(c.imageSize == kImage128K ? "128K" : "64K") + " image, " +
                            CorruptionName(c.what) + " changed in request k";
    int unreached = 0;
    for (int p = 0; p < kPhaseCount; ++p) {
        const auto& indices = baseline.byPhase[static_cast<size_t>(p)];
        const Sampling& s = p == static_cast<int>(Phase::Programming) ? programming : sampling;
        int candidates = 0;
        for (int k : indices) {
            if (!sim::Camera::CanCorrupt(baseline.trace[static_cast<size_t>(k)], c.what)) continue;
            if (!s.Takes(candidates++)) continue;
            RunResult r;
            {
                ProgramRun run(c.imageSize);
                run.camera->CorruptAt(k, static_cast<uint32_t>(k), c.what);
                r = run.Run();
            }
            const Phase phase = static_cast<Phase>(p);
            if (r.requests <= k) ++unreached;
            tally.Add(row, phase, "runs");
            tally.Add(row, phase, EndingName(r.ending));
            if (r.ending == Ending::Complete && !r.flashIsImage)
                tally.Add(row, phase, "false success");
            if (r.ending == Ending::Failed && r.flashIsImage) tally.Add(row, phase, "false alarm");
            EXPECT_FALSE(r.stalled) << "request " << k;
            EXPECT_NE(r.ending, Ending::Other) << "request " << k;
        }
    }
    EXPECT_EQ(unreached, 0) << "runs that ended before the request their fault was armed at";
    if (c.what == sim::Corruption::Data) {
        // Every block changed on its way reaches the flash changed: the fault does what it says.
        EXPECT_EQ(tally.Count(row, Phase::Programming, "failed") +
                      tally.Count(row, Phase::Programming, "false success"),
                  tally.Count(row, Phase::Programming, "runs"));
    }

    tally.Save(name);
    std::printf(
        "%s", tally.Table({"runs", "complete", "false success", "failed", "false alarm", "refused"})
                  .c_str());
    const int runs = tally.Count(row, Phase::Programming, "runs");
    if (runs > 0)
        std::printf("programming: %d of %d corrupted updates reported success (%.1f%%)\n",
                    tally.Count(row, Phase::Programming, "false success"), runs,
                    100.0 * tally.Count(row, Phase::Programming, "false success") / runs);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SilentCorruptionSweep,
    ::testing::Values(CorruptionCase{"Data64K", kImage64K, sim::Corruption::Data, 1, 29},
                      CorruptionCase{"Address64K", kImage64K, sim::Corruption::Address, 6, 397},
                      CorruptionCase{"ReadWrite64K", kImage64K, sim::Corruption::ReadWrite, 6, 397},
                      CorruptionCase{"Bank64K", kImage64K, sim::Corruption::Bank, 6, 397},
                      CorruptionCase{"Data128K", kImage128K, sim::Corruption::Data, 13, 1597},
                      CorruptionCase{"Address128K", kImage128K, sim::Corruption::Address, 13, 1597},
                      CorruptionCase{"ReadWrite128K", kImage128K, sim::Corruption::ReadWrite, 13,
                                     1597},
                      CorruptionCase{"Bank128K", kImage128K, sim::Corruption::Bank, 13, 1597}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace reliability
