#include "updater_fixture.h"

#include <atomic>
#include <chrono>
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
    rt::JoinAllThreads();

    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{kQuit});
    EXPECT_EQ(camera->RequestCount(), requestsAtClose);
    EXPECT_EQ(Control(IDC_STATUS).text, L"Applying update...");
    EXPECT_FALSE(ui.backend.Stalled());
}

// A camera request that does not come back (a stuck device: the driver gives up only after its
// timeout) holds up neither the close nor the program's end; the worker is left behind, and
// once the request returns it sends nothing more.
TEST_F(Closing, DuringARequestThatHangsAnsweredOkEndsTheProgramWithoutTheWorker) {
    PlugCamera();
    PutImage("camera.src", ImageBytes());
    std::mutex mutex;
    std::condition_variable changed;
    bool hanging = false;
    bool released = false;
    bool gaveUp = false;
    int writes = 0;
    int hangingRequest = -1;
    camera->SetRequestHook([&](int index, const sim::Request& r) {
        if (!OnWorker() || !IsFlashWrite(r) || ++writes != 100) return;
        std::unique_lock lock(mutex);
        hanging = true;
        hangingRequest = index;
        ui.backend.Wake();
        // Bounded only so that a program that waits for the worker fails instead of hanging.
        gaveUp = !changed.wait_for(lock, std::chrono::minutes(2), [&] { return released; });
    });
    ui.backend.Then(
        [&] {
            std::lock_guard lock(mutex);
            return hanging;
        },
        Close);
    // The worker is not waiting for the user-interface thread, so the question is answered here.
    ui.backend.Then([] { return !ui::OpenBoxes().empty(); },
                    [] { ui::EndBox(*ui::OpenBoxes().back(), IDOK); });

    Run();
    bool hungAtTheEnd = false;
    {
        std::lock_guard lock(mutex);
        hungAtTheEnd = hanging && !gaveUp;
        released = true;
    }
    changed.notify_all();
    rt::JoinAllThreads();

    EXPECT_TRUE(hungAtTheEnd) << "the program waited for the request in flight";
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{kQuit});
    EXPECT_EQ(camera->RequestCount(), hangingRequest + 1);
    EXPECT_EQ(Control(IDC_STATUS).text, L"Applying update...");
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
