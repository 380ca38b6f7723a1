// The headless user acts on a script step once its condition holds. The sweeps close the dialog
// once the update worker has ended; a worker that ends while that condition is being tested must
// not make the run look stalled.
#include "platform/rt/thread.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/resources.h"
#include "res/resources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

class WorkerDialog : public CDialogEx {
public:
    explicit WorkerDialog(std::function<void()> body)
        : CDialogEx(IDD_UPDATER_DIALOG), m_body(std::move(body)) {}
    BOOL OnInitDialog() override {
        rt::BeginThread([](void* self) { static_cast<WorkerDialog*>(self)->m_body(); }, 0, this);
        return TRUE;
    }

private:
    std::function<void()> m_body;
};

TEST(HeadlessScript, AStepWhoseConditionHoldsOnceTheWorkerEndedDuringItsTestRuns) {
    ui::SetResourceModule(&res::Module());
    ui::headless::ScopedHeadless ui;
    std::atomic<bool> release{false};
    WorkerDialog dialog([&] {
        while (!release) std::this_thread::yield();
    });
    bool tested = false;
    ui.backend.Then(
        [&] {
            if (!tested) {
                // The worker ends between this test and anything the back end does next.
                tested = true;
                release = true;
                rt::JoinAllThreads();
                return false;
            }
            return rt::RunningThreadCount() == 0;
        },
        [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });

    dialog.DoModal();

    EXPECT_FALSE(ui.backend.Stalled());
    EXPECT_TRUE(ui.backend.ScriptDone());
}

} // namespace
