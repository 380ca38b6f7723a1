// The camera pulled out at request k of each phase of the update, in the pauses, and while a
// warning box is open: the dialog abandons the update at once, the camera sees no request after
// the removal, and the user sees the removal texts only.
#include "sweep.h"

#include "res/resource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

namespace reliability {
namespace {

const std::wstring kPulledOut = L"The device has been pulled out \n \t Update falied";
constexpr int kReportedFaults = 20;

// What the dialog shows after a removal, and whether the camera saw a request after it.
struct RemovalSeen {
    bool pulled = false;
    int requestsAtRemoval = -1;
    int requests = 0;
    std::vector<ui::headless::BoxRecord> boxes;
    std::wstring status;
    bool progressVisible = false;
    bool doneEverVisible = false;
    bool stalled = false;
    // Texts, visibility and progress of the dialog's controls changed after the removal.
    std::vector<ui::headless::Event> changesAfter;
};

bool IsContentChange(ui::Change what) {
    return what == ui::Change::Text || what == ui::Change::Visibility ||
           what == ui::Change::Range || what == ui::Change::Position;
}

// Sound when the removal came, nothing reached the camera after it, the boxes are `before` and
// then the removal box, and the only change to the controls since is the status line's
// "Update falied".
std::string Judge(const RemovalSeen& s, const std::vector<std::wstring>& before) {
    if (!s.pulled) return "never pulled";
    if (s.requests != s.requestsAtRemoval)
        return std::to_string(s.requests - s.requestsAtRemoval) + " requests after the removal";
    std::vector<std::wstring> expected = before;
    expected.push_back(kPulledOut);
    std::vector<std::wstring> texts;
    for (const auto& box : s.boxes) texts.push_back(box.text);
    if (texts != expected) return "boxes differ";
    const auto& removal = s.boxes.back();
    if (removal.caption != L"Error" || removal.style != MB_OK ||
        removal.ownerDialog != static_cast<UINT>(IDD_UPDATER_DIALOG))
        return "removal box caption, style or owner";
    if (s.status != L"Update falied") return "status line";
    // Only the removal handler's own text: the worker changes nothing after the removal.
    const auto& after = s.changesAfter;
    if (after.size() != 1 || after[0].windowId != IDC_STATUS || after[0].what != ui::Change::Text ||
        after[0].text != L"Update falied") {
        std::string ids;
        for (const auto& e : after) ids += " " + std::to_string(e.windowId);
        return std::to_string(after.size()) + " changes after the removal, to controls" + ids;
    }
    if (!s.progressVisible || s.doneEverVisible) return "progress bar or done line";
    if (s.stalled) return "stalled";
    return {};
}

class Removal {
public:
    explicit Removal(const CameraSetup& setup) : run(setup) {}

    void PullNow() {
        if (m_pulled.exchange(true)) return;
        m_requestsAtRemoval = run.camera->RequestCount();
        m_eventsAtRemoval = run.ui.backend.Events().size();
        run.PullCamera();
    }

    RemovalSeen Run() {
        run.Run();
        RemovalSeen s;
        s.pulled = m_pulled;
        s.requestsAtRemoval = m_requestsAtRemoval;
        s.requests = run.camera->RequestCount();
        s.boxes = run.ui.backend.Boxes();
        s.status = run.ui.backend.State(IDD_UPDATER_DIALOG, IDC_STATUS).text;
        s.progressVisible = run.ui.backend.State(IDD_UPDATER_DIALOG, IDC_PROGRESS).visible;
        s.doneEverVisible = run.ui.backend.State(IDD_UPDATER_DIALOG, IDC_DONE).everVisible;
        s.stalled = run.ui.backend.Stalled();
        const auto events = run.ui.backend.Events();
        for (size_t i = m_eventsAtRemoval; i < events.size(); ++i)
            if (events[i].windowId != 0 && IsContentChange(events[i].what))
                s.changesAfter.push_back(events[i]);
        return s;
    }

    ProgramRun run;

private:
    std::atomic<bool> m_pulled{false};
    int m_requestsAtRemoval = -1;
    size_t m_eventsAtRemoval = 0;
};

// Pulled out right after the worker's request `index`.
RemovalSeen PullAtRequest(int index) {
    Removal removal(CameraSetup{});
    removal.run.camera->SetRequestHook([&](int at, const sim::Request&) {
        if (at == index && removal.run.OnWorker()) removal.PullNow();
    });
    return removal.Run();
}

TEST(RemovalSweep, AtEveryRequestOfTheUpdateAbandonsItAtOnce) {
    const Baseline baseline = RunBaseline(kImage64K);
    ASSERT_FALSE(baseline.phases.empty());
    // Programming is one request per block: in CI an even sample of it, every request elsewhere.
    const Sampling sampling = SamplingFromEnvironment(1);
    const Sampling programming = SamplingFromEnvironment(61);

    char name[64];
    std::snprintf(name, sizeof name, "removal-%d", sampling.shard);
    Tally::Forget(name);
    Tally tally;
    int reported = 0;
    for (int p = static_cast<int>(Phase::Identification); p < kPhaseCount; ++p) {
        const auto& indices = baseline.byPhase[static_cast<size_t>(p)];
        const Sampling& s = p == static_cast<int>(Phase::Programming) ? programming : sampling;
        for (size_t i = 0; i < indices.size(); ++i) {
            if (!s.Takes(static_cast<int>(i))) continue;
            const std::string fault = Judge(PullAtRequest(indices[i]), {});
            tally.Add("64K image, pulled out after request k", static_cast<Phase>(p),
                      fault.empty() ? "sound" : "unsound");
            if (!fault.empty() && reported++ < kReportedFaults)
                ADD_FAILURE() << "pulled out after request " << indices[i] << " ("
                              << PhaseName(static_cast<Phase>(p)) << "): " << fault;
        }
    }
    tally.Save(name);
    std::printf("%s", tally.Table({"sound", "unsound"}).c_str());
}

struct PauseCase {
    const char* name;
    bool pausingRestart;
    int pause; // the n-th pause of 1000 ms on the worker: 1 after the erase, 2 after the restart
};

void PrintTo(const PauseCase& c, std::ostream* out) {
    *out << c.name;
}

class RemovalInPause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(RemovalInPause, AbandonsTheUpdate) {
    Removal removal(CameraSetup{kImage64K, false, GetParam().pausingRestart});
    int pauses = 0;
    removal.run.clock.clock.SetHook([&](DWORD ms) {
        if (ms == 1000 && removal.run.OnWorker() && ++pauses == GetParam().pause) removal.PullNow();
    });
    const RemovalSeen seen = removal.Run();
    EXPECT_EQ(Judge(seen, {}), "");
}

INSTANTIATE_TEST_SUITE_P(Pauses, RemovalInPause,
                         ::testing::Values(PauseCase{"AfterTheErase", false, 1},
                                           PauseCase{"AfterTheRestart", true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fault that makes the update show a warning; the camera is pulled out while it is open.
enum class Trouble { RomRecordGone, ChipIdZero, BlockLeftUnerased };

struct WarningCase {
    const char* name;
    Trouble trouble;
    std::vector<std::wstring> boxes; // the warnings up to the one open at the removal
};

void PrintTo(const WarningCase& c, std::ostream* out) {
    *out << c.name;
}

class RemovalInWarningBox : public ::testing::TestWithParam<WarningCase> {};

TEST_P(RemovalInWarningBox, ClosesItAndReportsTheRemoval) {
    const WarningCase& c = GetParam();
    Removal removal(CameraSetup{});
    sim::Camera& camera = *removal.run.camera;
    // The trouble starts with the update, so the start-up checks pass.
    std::atomic<bool> started{false};
    camera.SetRequestHook([&](int, const sim::Request&) {
        if (!removal.run.OnWorker() || started.exchange(true)) return;
        if (c.trouble == Trouble::RomRecordGone)
            std::fill_n(camera.controller.memory.begin() + 0xDFF8, 8, 0);
        if (c.trouble == Trouble::ChipIdZero) camera.controller.chipId = 0;
    });
    removal.run.clock.clock.SetHook([&](DWORD ms) {
        if (ms == 1000 && c.trouble == Trouble::BlockLeftUnerased) {
            camera.controller.flash.memory[0] = 0x00;
            camera.controller.flash.memory[5] = 0x00;
        }
    });
    removal.run.ui.backend.SetBoxHook([&](const ui::headless::BoxRecord& box) {
        if (box.text == c.boxes.back()) removal.PullNow();
    });
    const RemovalSeen seen = removal.Run();
    EXPECT_EQ(Judge(seen, c.boxes), "");
    if (seen.boxes.size() == c.boxes.size() + 1) {
        EXPECT_EQ(seen.boxes[c.boxes.size() - 1].answer, 0) << "closed by the removal";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Warnings, RemovalInWarningBox,
    ::testing::Values(
        WarningCase{"ReadRomVersionFail", Trouble::RomRecordGone, {L"read ROM version fail"}},
        WarningCase{"GetChipIdFailed", Trouble::ChipIdZero, {L"get chip id failed!"}},
        WarningCase{"WriteProtectionStays",
                    Trouble::ChipIdZero,
                    {L"get chip id failed!", L"Turn off flash write protection failed"}},
        WarningCase{"EraseFlashFail", Trouble::BlockLeftUnerased, {L"Erase flash fail"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace reliability
