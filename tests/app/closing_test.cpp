#include "updater_fixture.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

const std::wstring kQuit = L"Updating firmware. Do you really want to quit?";

bool IsFlashWrite(const sim::Request& r) {
    return r.selector == 3 && r.IsSet() && r.sent.size() > 2 && !(r.sent[2] & 0x80);
}

void Close() {
    ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG);
}

using Closing = UpdaterRun;

TEST_F(Closing, BeforeTheWorkerBeganEndsWithoutAQuestionOrAnUpdate) {
    PlugCamera();
    PutImage("camera.src", ImageBytes());
    rt::HoldThreadStarts(true);
    bool workerRequests = false;
    camera->SetRequestHook([&](int, const sim::Request&) { workerRequests |= OnWorker(); });
    ui.backend.Then(Close);

    Run();

    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_FALSE(workerRequests);
    EXPECT_EQ(Control(IDC_STATUS).text, L"Applying update...");
    EXPECT_EQ(rt::RunningThreadCount(), 0);
}

TEST_F(Closing, DuringTheUpdateAnsweredCancelLetsTheUpdateGoOnBehindTheQuestion) {
    PlugCamera();
    PutImage("camera.src", ImageBytes());
    // The worker waits at its 100th write until the user has asked to close.
    std::mutex mutex;
    std::condition_variable asked;
    bool writing = false;
    bool closeAsked = false;
    int writes = 0;
    camera->SetRequestHook([&](int, const sim::Request& r) {
        if (!OnWorker() || !IsFlashWrite(r) || ++writes != 100) return;
        {
            std::lock_guard lock(mutex);
            writing = true;
        }
        ui.backend.Wake(); // the script looks again
        std::unique_lock lock(mutex);
        asked.wait(lock, [&] { return closeAsked; });
    });
    ui.backend.Then(
        [&] {
            std::lock_guard lock(mutex);
            return writing;
        },
        [&] {
            {
                std::lock_guard lock(mutex);
                closeAsked = true;
            }
            asked.notify_all();
            Close();
        });
    ui.backend.AnswerBox(kQuit, IDCANCEL);
    std::wstring statusWhileAsking;
    ui.backend.SetBoxHook([&](const auto&) { statusWhileAsking = Control(IDC_STATUS).text; });
    ui.backend.Then(UpdateEnded, Close);

    Run();

    // Asked once, during the update; the close after it asks nothing.
    ASSERT_EQ(BoxTexts(), std::vector<std::wstring>{kQuit});
    const auto box = ui.backend.Boxes()[0];
    EXPECT_EQ(box.caption, L"Warning");
    EXPECT_EQ(box.style, MB_OKCANCEL);
    EXPECT_EQ(box.ownerDialog, static_cast<UINT>(IDD_UPDATER_DIALOG));
    EXPECT_EQ(box.answer, IDCANCEL);
    EXPECT_EQ(statusWhileAsking, L"Update complete!");
    EXPECT_EQ(Control(IDC_DONE).text, L"Done");
    EXPECT_TRUE(ui.backend.ScriptDone());
}

TEST_F(Closing, DuringTheUpdateAnsweredOkEndsAtOnceAndTheCameraHearsNoMore) {
    PlugCamera();
    PutImage("camera.src", ImageBytes());
    int writes = 0;
    int requestsAtClose = -1;
    camera->SetRequestHook([&](int, const sim::Request& r) {
        if (!OnWorker() || !IsFlashWrite(r) || ++writes != 100) return;
        requestsAtClose = camera->RequestCount();
        ui::Invoke(Close); // the user closes while this request is under way
    });

    Run();

    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{kQuit});
    EXPECT_EQ(camera->RequestCount(), requestsAtClose);
    EXPECT_EQ(Control(IDC_STATUS).text, L"Applying update...");
    EXPECT_EQ(rt::RunningThreadCount(), 0) << "the worker is done when the program ends";
    EXPECT_FALSE(ui.backend.Stalled());
}

TEST_F(Closing, EscapeAndEnterNeverCloseTheDialog) {
    PlugCamera();
    PutImage("camera.src", ImageBytes());
    std::atomic<int> writes{0};
    camera->SetRequestHook([&](int, const sim::Request& r) {
        if (OnWorker() && IsFlashWrite(r)) ++writes;
    });
    std::vector<bool> open;
    auto press = [&] {
        ui::headless::PressKey(IDD_UPDATER_DIALOG, VK_ESCAPE);
        ui::headless::PressKey(IDD_UPDATER_DIALOG, VK_RETURN);
        open.push_back(ui::headless::DialogWindow(IDD_UPDATER_DIALOG) != nullptr);
    };
    ui.backend.Then([&] { return writes >= 100; }, press); // during the update
    ui.backend.Then(UpdateEnded, press);                   // after it
    ui.backend.Then(Close);

    Run();

    EXPECT_EQ(open, (std::vector<bool>{true, true}));
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(Control(IDC_STATUS).text, L"Update complete!");
}

} // namespace
