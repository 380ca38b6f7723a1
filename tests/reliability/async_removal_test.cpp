// The camera pulled out, or the dialog closed and the question confirmed, from the
// user-interface thread once the worker has passed request k, while the worker goes on: the
// race a real unplug or a real click runs. The dialog abandons the update: at most the request
// in flight completes after that, the user sees the removal box (or the quit question) only,
// and the controls change no more but for the removal's own status line.
#include "sweep.h"

#include "platform/rt/thread.h"
#include "platform/ui/window_model.h"
#include "res/resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace reliability {
namespace {

const std::wstring kPulledOut = L"The device has been pulled out \n \t Update falied";
const std::wstring kQuit = L"Updating firmware. Do you really want to quit?";
constexpr int kReportedFaults = 20;

enum class Act { Removal, Close };

struct Seen {
    bool reached = false;
    bool acted = false;
    int runOn = 0;        // requests the worker made between request k and the act
    int afterAbandon = 0; // worker requests that completed once it was abandoned
    std::vector<ui::headless::BoxRecord> boxes;
    std::wstring status;
    bool stalled = false;
    bool flashIsImage = false;
    std::vector<ui::headless::Event> changesAfter; // since the removal or the confirmation
};

bool IsContentChange(ui::Change what) {
    return what == ui::Change::Text || what == ui::Change::Visibility ||
           what == ui::Change::Range || what == ui::Change::Position;
}

// Runs the program and acts from the user-interface thread once the worker is past request
// `k`; a close's question is confirmed once `delay` more requests have gone by.
Seen RunWith(Act act, int k, int delay) {
    ProgramRun run{CameraSetup{}};
    std::atomic<bool> reached{false};
    std::atomic<int> afterAbandon{0};
    std::atomic<int> requests{0};
    run.camera->SetRequestHook([&](int at, const sim::Request&) {
        if (!run.OnWorker()) return;
        requests = at + 1;
        if (rt::IsAbandoned()) ++afterAbandon;
        if (at == k) {
            reached = true;
            run.ui.backend.Wake();
        }
    });
    bool acted = false;
    int runOn = 0;
    size_t eventsFrom = 0; // the removal's or the confirmation's first event
    run.ui.backend.Then([&] { return reached.load(); },
                        [&] {
                            acted = true;
                            runOn = requests.load() - (k + 1);
                            eventsFrom = run.ui.backend.Events().size();
                            if (act == Act::Removal)
                                run.PullCamera();
                            else
                                ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG);
                        });
    if (act == Act::Close) {
        // The user confirms while the worker goes on, or once it has ended.
        run.ui.backend.Then(
            [&] { return requests.load() >= k + 1 + delay || rt::RunningThreadCount() == 0; },
            [&] {
                eventsFrom = run.ui.backend.Events().size();
                const std::vector<ui::Box*> boxes = ui::OpenBoxes();
                if (!boxes.empty() && !boxes.back()->ended) ui::EndBox(*boxes.back(), IDOK);
            });
    }
    const RunResult r = run.Run();

    Seen s;
    s.reached = reached;
    s.acted = acted;
    s.runOn = runOn;
    s.afterAbandon = afterAbandon;
    s.boxes = run.ui.backend.Boxes();
    s.status = r.status;
    s.stalled = r.stalled;
    s.flashIsImage = r.flashIsImage;
    const auto events = run.ui.backend.Events();
    for (size_t i = eventsFrom; i < events.size(); ++i)
        if (events[i].windowId != 0 && IsContentChange(events[i].what))
            s.changesAfter.push_back(events[i]);
    return s;
}

// "late" when the act came after the update had ended, "" when sound, else what went wrong.
std::string Judge(Act act, const Seen& s) {
    if (!s.reached) return "request k never reached";
    if (!s.acted) return "never acted";
    if (s.stalled) return "stalled";
    if (s.afterAbandon > 1)
        return std::to_string(s.afterAbandon) + " requests completed after the abandon";
    if (s.status == L"Update complete!" && !s.flashIsImage) return "complete over another flash";
    std::vector<std::wstring> texts;
    for (const auto& box : s.boxes) texts.push_back(box.text);
    if (act == Act::Close) {
        if (texts.empty()) return s.status == L"Update complete!" ? "late" : "closed unasked";
        if (texts != std::vector<std::wstring>{kQuit}) return "boxes differ";
        if (s.boxes[0].answer != IDOK) return "question not confirmed";
        if (!s.changesAfter.empty())
            return std::to_string(s.changesAfter.size()) +
                   " changes to the controls after the confirmation";
        return {};
    }
    if (texts.empty()) return s.status == L"Update complete!" ? "late" : "removal ignored";
    if (texts != std::vector<std::wstring>{kPulledOut}) return "boxes differ";
    if (s.boxes[0].caption != L"Error" || s.boxes[0].style != MB_OK) return "removal box style";
    if (s.status != L"Update falied") return "status line";
    const auto& after = s.changesAfter;
    if (after.size() != 1 || after[0].windowId != IDC_STATUS || after[0].what != ui::Change::Text)
        return std::to_string(after.size()) + " changes to the controls after the removal";
    return {};
}

struct AsyncCase {
    const char* name;
    Act act;
    const char* row;
};

void PrintTo(const AsyncCase& c, std::ostream* out) {
    *out << c.name;
}

class AsyncRemovalSweep : public ::testing::TestWithParam<AsyncCase> {};

TEST_P(AsyncRemovalSweep, AbandonsTheUpdateWhileTheWorkerRuns) {
    const AsyncCase& c = GetParam();
    const Baseline baseline = RunBaseline(kImage64K);
    ASSERT_FALSE(baseline.phases.empty());
    const Sampling sampling = SamplingFromEnvironment(1);
    const Sampling programming = SamplingFromEnvironment(61);

    char name[64];
    std::snprintf(name, sizeof name, "async-%s-%d", c.name, sampling.shard);
    Tally::Forget(name);
    Tally tally;
    const std::string row = std::string("64K image, ") + c.row;
    int reported = 0;
    for (int p = static_cast<int>(Phase::Identification); p < kPhaseCount; ++p) {
        const auto& indices = baseline.byPhase[static_cast<size_t>(p)];
        const Sampling& s = p == static_cast<int>(Phase::Programming) ? programming : sampling;
        for (size_t i = 0; i < indices.size(); ++i) {
            if (!s.Takes(static_cast<int>(i))) continue;
            const int k = indices[i];
            const Seen seen = RunWith(c.act, k, k % 5);
            const std::string fault = Judge(c.act, seen);
            const Phase phase = static_cast<Phase>(p);
            tally.Add(row, phase, "max run on", seen.runOn);
            tally.Add(row, phase, "runs");
            tally.Add(row, phase,
                      fault.empty()     ? "sound"
                      : fault == "late" ? "after the end"
                                        : "unsound");
            if (!fault.empty() && fault != "late" && reported++ < kReportedFaults)
                ADD_FAILURE() << c.name << " after request " << k << " (" << PhaseName(phase)
                              << "): " << fault;
        }
    }
    EXPECT_EQ(reported, 0);
    tally.Save(name);
    std::printf("%s",
                tally.Table({"runs", "sound", "after the end", "unsound", "max run on"}).c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Acts, AsyncRemovalSweep,
    ::testing::Values(AsyncCase{"Removal", Act::Removal, "pulled out from the UI thread at k"},
                      AsyncCase{"Close", Act::Close, "close confirmed from the UI thread at k"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace reliability
