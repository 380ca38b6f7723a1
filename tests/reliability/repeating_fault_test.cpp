// Faults that are not one event: requests failing now and then, two faults in one run, and
// replies shorter than asked, swept over seeds. However they fall, a run ends without a stall,
// and "Update complete!" comes only over a flash that holds the image byte for byte.
#include "sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace reliability {
namespace {

constexpr uint64_t kVirtualLimitMs = 120'000;
constexpr int kReportedFaults = 20;

const std::vector<std::string> kColumns = {"runs",  "complete",      "failed", "refused",
                                           "other", "false success", "hang"};

uint64_t Mix(uint64_t a, uint64_t b) {
    uint64_t z = a * 0x9E3779B97F4A7C15ull + b + 0x632BE59BD9B4E019ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// What one request gets, picked by `draw`: a failing status, S_FALSE, or for a get a reply
// shorter than asked.
sim::PlannedFault FaultFrom(uint64_t draw, const sim::Request& r, bool shortReplies) {
    sim::PlannedFault fault;
    if (shortReplies && r.IsGet() && !r.sent.empty()) {
        fault.replyBytes = static_cast<int>(draw % r.sent.size());
        return fault;
    }
    fault.status = (draw & 1) ? S_FALSE : E_FAIL;
    return fault;
}

enum class Pattern { Intermittent, IntermittentShort, TwoFaults, ShortReply };

struct RepeatCase {
    const char* name;
    Pattern pattern;
    const char* row;
    int seeds;    // the whole sweep
    int ciStride; // CI takes every n-th seed
};

void PrintTo(const RepeatCase& c, std::ostream* out) {
    *out << c.name;
}

// Draws the faults of one run from its seed and records the first request one fell on.
class Plan {
public:
    Plan(const RepeatCase& c, uint64_t seed, const Baseline& baseline)
        : m_pattern(c.pattern), m_seed(seed) {
        if (m_pattern == Pattern::TwoFaults) {
            // A phase first, then a request of it, so the short phases get their share.
            auto pick = [&](uint64_t salt) {
                std::vector<int> phases;
                for (int p = 0; p < kPhaseCount; ++p)
                    if (!baseline.byPhase[static_cast<size_t>(p)].empty()) phases.push_back(p);
                const auto& indices =
                    baseline.byPhase[static_cast<size_t>(phases[Mix(seed, salt) % phases.size()])];
                return indices[Mix(seed, salt + 1) % indices.size()];
            };
            int a = pick(1);
            int b = pick(3);
            if (a > b) std::swap(a, b);
            if (a == b) b = a + 1; // two requests; after the last one, the second never comes
            m_at = {a, b};
        } else if (m_pattern == Pattern::ShortReply) {
            std::vector<int> gets;
            for (int i = 0; i < static_cast<int>(baseline.phases.size()); ++i)
                if (baseline.trace[static_cast<size_t>(i)].IsGet()) gets.push_back(i);
            m_at = {gets[Mix(seed, 1) % gets.size()]};
        }
    }

    sim::PlannedFault operator()(int index, const sim::Request& r) {
        const uint64_t draw = Mix(m_seed, static_cast<uint64_t>(index) + 3);
        bool hit = false;
        switch (m_pattern) {
        case Pattern::Intermittent:
            hit = draw % 1000 == 0; // one request in a thousand
            break;
        case Pattern::IntermittentShort:
            hit = r.IsGet() && draw % 100 == 0; // one reply in a hundred
            break;
        case Pattern::TwoFaults:
        case Pattern::ShortReply:
            hit = std::find(m_at.begin(), m_at.end(), index) != m_at.end();
            break;
        }
        if (!hit) return {};
        std::lock_guard lock(m_mutex);
        if (m_first < 0) m_first = index;
        // Two faults: a get comes short or fails, one time in two.
        const bool shortReply = m_pattern == Pattern::TwoFaults
                                    ? (draw >> 8) % 2 == 0
                                    : m_pattern != Pattern::Intermittent;
        return FaultFrom(draw >> 16, r, shortReply);
    }

    int First() const {
        std::lock_guard lock(m_mutex);
        return m_first;
    }
    // The first request a fault was armed at; -1 when the faults fall where they may.
    int Armed() const { return m_at.empty() ? -1 : m_at.front(); }

private:
    Pattern m_pattern;
    uint64_t m_seed;
    std::vector<int> m_at;
    mutable std::mutex m_mutex;
    int m_first = -1;
};

class RepeatingFaultSweep : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatingFaultSweep, NoFalseSuccessAndNoHang) {
    const RepeatCase& c = GetParam();
    const Baseline baseline = RunBaseline(kImage64K);
    ASSERT_FALSE(baseline.phases.empty());
    const Sampling sampling = SamplingFromEnvironment(c.ciStride);

    char name[64];
    std::snprintf(name, sizeof name, "repeating-%s-%d", c.name, sampling.shard);
    Tally::Forget(name);
    Tally tally;
    const std::string row = std::string("64K image, ") + c.row;
    int unsound = 0;
    int unreached = 0;
    int faultless = 0;
    for (int seed = 0; seed < c.seeds; ++seed) {
        if (!sampling.Takes(seed)) continue;
        Plan plan(c, static_cast<uint64_t>(seed), baseline);
        RunResult r;
        {
            ProgramRun run(kImage64K);
            run.camera->SetFaultPlan(
                [&plan](int index, const sim::Request& request) { return plan(index, request); });
            r = run.Run();
        }
        if (plan.Armed() >= 0 && r.requests <= plan.Armed()) ++unreached;
        if (plan.First() < 0) {
            ++faultless;
            continue;
        }
        const Phase phase = baseline.phases[static_cast<size_t>(
            std::min<int>(plan.First(), static_cast<int>(baseline.phases.size()) - 1))];
        const bool hang = r.stalled || r.virtualMs > kVirtualLimitMs;
        const bool falseSuccess = r.ending == Ending::Complete && !r.flashIsImage;
        tally.Add(row, phase, "runs");
        tally.Add(row, phase, EndingName(r.ending));
        if (falseSuccess) tally.Add(row, phase, "false success");
        if (hang) tally.Add(row, phase, "hang");
        if ((hang || falseSuccess || r.ending == Ending::Other) && unsound++ < kReportedFaults)
            ADD_FAILURE() << c.name << " seed " << seed << ": first fault at request "
                          << plan.First() << " (" << PhaseName(phase) << "), ending "
                          << EndingName(r.ending) << ", flash is image " << r.flashIsImage
                          << ", stalled " << r.stalled << ", " << r.virtualMs << " ms virtual";
    }
    EXPECT_EQ(unsound, 0) << "runs that hung or said \"Update complete!\" over another flash";
    EXPECT_EQ(unreached, 0) << "runs that ended before the request their fault was armed at";

    tally.Save(name);
    std::printf("%s%d runs drew no fault\n", tally.Table(kColumns).c_str(), faultless);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, RepeatingFaultSweep,
    ::testing::Values(
        RepeatCase{"Intermittent", Pattern::Intermittent,
                   "a request in 1000 fails (E_FAIL or S_FALSE)", 1000, 50},
        RepeatCase{"IntermittentShort", Pattern::IntermittentShort, "a reply in 100 comes short",
                   1000, 50},
        RepeatCase{"TwoFaults", Pattern::TwoFaults, "two faults (status or short reply)", 2000, 50},
        RepeatCase{"ShortReply", Pattern::ShortReply, "one reply comes short", 2000, 50}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace reliability
