/*
 * Tests the headless dialog framework and the platform calls around it. The covered ground is
 * worker threads started with rt::BeginThread that call back into the user-interface thread
 * through ui::Invoke and message boxes, workers that are held, abandoned and joined, modal runs
 * ended by scripted keys or the close box, and the stall report when nothing ends a run. A
 * Framework test holds a ScopedHeadless whose backend runs the steps queued with Then while
 * DoModal's loop runs; a two-argument step waits for its condition first. SetUp installs the
 * resource module, and TearDown releases any hold before joining the workers. Standalone tests
 * cover device-notification registration, code-page conversion, resource strings and dialog
 * templates.
 */
#include "platform/notify/notify.h"
#include "platform/rt/thread.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/resources.h"
#include "platform/ui/text.h"
#include "res/resources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using ui::headless::ScopedHeadless;

// A dialog of the main template whose initialisation runs a test's code.
class TestDialog : public CDialogEx {
public:
    // A null callback leaves OnInitDialog returning TRUE without running anything; otherwise the
    // callback's result becomes OnInitDialog's result.
    explicit TestDialog(std::function<BOOL(TestDialog&)> init = nullptr)
        : CDialogEx(IDD_UPDATER_DIALOG), m_init(std::move(init)) {}
    BOOL OnInitDialog() override { return m_init ? m_init(*this) : TRUE; }

private:
    std::function<BOOL(TestDialog&)> m_init;
};

class Framework : public ::testing::Test {
protected:
    void SetUp() override { ui::SetResourceModule(&res::Module()); }
    // The hold is released before the join so that a worker created under HoldThreadStarts(true)
    // can start rather than stay held while JoinAllThreads waits for it.
    void TearDown() override {
        rt::HoldThreadStarts(false);
        rt::JoinAllThreads();
    }
    ScopedHeadless ui;
};

// Carries the worker's body through the single void* argument of rt::BeginThread; the arguments
// live on the test's stack, so each test must join its workers before returning.
struct WorkerArgs {
    std::function<void()> body;
};

void RunBody(void* p) {
    static_cast<WorkerArgs*>(p)->body();
}

// The worker first runs a call on the user-interface thread, then shows a box that the backend
// answers with IDCANCEL; the close only comes once no worker is running, so DoModal's loop is
// still serving both calls.
TEST_F(Framework, WorkerCallsRunOnTheUserInterfaceThreadAndReturnWhenHandled) {
    const std::thread::id uiThread = std::this_thread::get_id();
    std::thread::id ranOn;
    int answer = -1;
    WorkerArgs args{[&] {
        ui::Invoke([&] { ranOn = std::this_thread::get_id(); });
        answer = MessageBoxW(nullptr, L"from the worker", L"Caption", MB_OKCANCEL);
    }};
    // Queued before the run so the box with this exact text gets IDCANCEL instead of a default
    // answer.
    ui.backend.AnswerBox(L"from the worker", IDCANCEL);
    TestDialog dialog([&](TestDialog&) {
        rt::BeginThread(RunBody, 0, &args);
        return TRUE;
    });
    ui.backend.Then([] { return rt::RunningThreadCount() == 0; },
                    [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });

    // IDCANCEL here comes from the close box, not from the worker's box.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);

    EXPECT_EQ(ranOn, uiThread);
    EXPECT_EQ(answer, IDCANCEL);
    // Not stalled: the run was ended by its script, not by the backend finding nothing left to do.
    EXPECT_FALSE(ui.backend.Stalled());
}

TEST_F(Framework, AnAbandonedWorkerLeavesItsBoxAndTheBoxCloses) {
    std::atomic<int> answer{-1};
    std::atomic<bool> afterBox{false};
    WorkerArgs args{[&] {
        answer = MessageBoxW(nullptr, L"waiting", nullptr, MB_OK);
        afterBox = true;
        // Abandoned: nothing reaches the dialog any more.
        MessageBoxW(nullptr, L"never shown", nullptr, MB_OK);
    }};
    uintptr_t worker = 0;
    TestDialog dialog([&](TestDialog&) {
        worker = rt::BeginThread(RunBody, 0, &args);
        return TRUE;
    });
    // Waits until the newest open box is the worker's first one, then abandons the worker while
    // that box is still up.
    ui.backend.Then(
        [] {
            const auto boxes = ui::OpenBoxes();
            return !boxes.empty() && boxes.back()->text == L"waiting";
        },
        [&] {
            rt::AbandonThread(worker);
            rt::JoinThread(worker); // the worker does not wait for the box's loop to unwind
            ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG);
        });

    dialog.DoModal();

    // Abandoning ends the open box with answer 0, and the worker carries on past it, as afterBox
    // shows.
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(afterBox);
    const auto boxes = ui.backend.Boxes();
    // A single record: the box shown after abandonment never reaches the backend, and the first
    // one is recorded closed under the default caption.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(boxes[0].open);
    EXPECT_EQ(boxes[0].answer, 0);
    EXPECT_EQ(boxes[0].caption, L"Error");
}

TEST_F(Framework, AWorkerAbandonedBeforeItsCallRanHasItDropped) {
    std::atomic<bool> ran{false};
    // Starts true so that the check below proves Invoke returned false for the dropped call.
    std::atomic<bool> invoked{true};
    WorkerArgs args{[&] { invoked = ui::Invoke([&] { ran = true; }); }};
    uintptr_t worker = 0;
    // The user-interface thread is busy in its initialisation when the call comes.
    TestDialog dialog([&](TestDialog&) {
        worker = rt::BeginThread(RunBody, 0, &args);
        while (!ui::HasPosted()) std::this_thread::yield();
        rt::AbandonThread(worker);
        rt::JoinThread(worker);
        return TRUE;
    });
    // A one-argument step has no condition and closes the dialog as soon as the loop reaches it.
    ui.backend.Then([] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });

    dialog.DoModal();

    EXPECT_FALSE(ran);
    EXPECT_FALSE(invoked);
}

TEST_F(Framework, AWorkerAbandonedWhileHeldNeverRuns) {
    rt::HoldThreadStarts(true);
    std::atomic<bool> ran{false};
    WorkerArgs args{[&] { ran = true; }};
    // While starts are held, BeginThread still gives a handle, but the worker has not begun, so no
    // thread counts as running.
    const uintptr_t worker = rt::BeginThread(RunBody, 0, &args);
    EXPECT_EQ(rt::RunningThreadCount(), 0);
    rt::AbandonThread(worker);
    // Joining an abandoned, never-started worker returns without its body ever running.
    rt::JoinThread(worker);
    EXPECT_FALSE(ran);
    // Handles of no worker are ignored.
    for (uintptr_t none : {uintptr_t{0}, rt::kThreadStartFailed, worker}) {
        rt::AbandonThread(none);
        rt::JoinThread(none);
    }
}

TEST_F(Framework, ADialogDestroyedDuringItsInitialisationIsNeverShown) {
    TestDialog dialog([](TestDialog& d) {
        d.DestroyWindow();
        return TRUE;
    });
    // DoModal gives -1 when the dialog is destroyed inside OnInitDialog; the template is still
    // instantiated once but never becomes visible.
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(ui.backend.DialogsMade(), std::vector<UINT>{IDD_UPDATER_DIALOG});
    EXPECT_FALSE(ui.backend.State(IDD_UPDATER_DIALOG).everVisible);
}

TEST_F(Framework, ARunNobodyEndsStallsInsteadOfHanging) {
    TestDialog dialog;
    // With no script the backend reports a stall and DoModal returns -1 instead of blocking
    // forever.
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_TRUE(ui.backend.Stalled());
}

TEST_F(Framework, TheDialogKeysAndTheCloseRequestBecomeItsCommands) {
    struct Case {
        std::function<void()> act;
        INT_PTR result;
    };
    const Case cases[] = {
        {[] { ui::headless::PressKey(IDD_UPDATER_DIALOG, VK_ESCAPE); }, IDCANCEL},
        {[] { ui::headless::PressKey(IDD_UPDATER_DIALOG, VK_RETURN); }, IDOK},
        {[] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        // Each step is queued just before its own run and is used up by that run: Escape gives
        // IDCANCEL, Return gives IDOK and the close box gives IDCANCEL.
        ui.backend.Then(c.act);
        TestDialog dialog;
        EXPECT_EQ(dialog.DoModal(), c.result);
    }
    EXPECT_FALSE(ui.backend.Stalled());
}

TEST(DeviceNotifications, RegistrationTakesADeviceInterfaceFilterForAWindowOnly) {
    // Clears the recorded registrations so the size check below counts only this test's calls.
    notify::ResetForTests();
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = GUID_DEVINTERFACE_USB_DEVICE;
    HWND window = reinterpret_cast<HWND>(&filter); // any non-null handle
    EXPECT_NE(RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE), nullptr);

    DEV_BROADCAST_HDR volume{sizeof volume, DBT_DEVTYP_VOLUME, 0};
    // A volume header and a null window are both refused, so exactly one registration stays
    // recorded, for the window.
    EXPECT_EQ(RegisterDeviceNotificationW(window, &volume, DEVICE_NOTIFY_WINDOW_HANDLE), nullptr);
    EXPECT_EQ(RegisterDeviceNotificationW(nullptr, &filter, DEVICE_NOTIFY_WINDOW_HANDLE), nullptr);
    ASSERT_EQ(notify::Registrations().size(), 1u);
    EXPECT_EQ(notify::Registrations()[0].recipient, window);
    // The layout of the filter structure is pinned at 32 bytes.
    EXPECT_EQ(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W), 32u);
    notify::ResetForTests();
}

TEST(CodePageText, ConvertsEveryByteAndRespectsTheBuffer) {
    // Three bytes plus the terminating NUL: with length -1 the NUL is converted too, so four wide
    // characters are needed.
    const char text[] = "20\xE9";
    EXPECT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, nullptr, 0), 4);
    wchar_t wide[4] = {};
    EXPECT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, wide, 4), 4);
    // The high byte becomes the code point of the same value.
    EXPECT_EQ(std::wstring(wide), L"20\x00E9");
    // Three characters into a two-character buffer fail with 0 rather than being cut short.
    EXPECT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, text, 3, wide, 2), 0);
    // A length of zero converts nothing and returns 0.
    EXPECT_EQ(MultiByteToWideChar(CP_THREAD_ACP, 0, text, 0, wide, 4), 0);
}

TEST(Resources, StringsComeInThePreferredLanguageAndMissingOnesAreEmpty) {
    ui::SetResourceModule(&res::Module());
    // Starts non-empty to show that a failed lookup clears the output.
    std::wstring text = L"stale";
    EXPECT_FALSE(ui::LoadString(999, text));
    EXPECT_TRUE(text.empty());
    // Both language settings must produce the same text for IDS_ABOUTBOX.
    for (WORD language : {ui::LANG_CHINESE_SIMPLIFIED, ui::LANG_ENGLISH_NEUTRAL}) {
        ui::SetUiLanguage(language);
        EXPECT_TRUE(ui::LoadString(IDS_ABOUTBOX, text));
        EXPECT_EQ(text, L"About Vaneo Camera Updater(&A)...");
    }
}

TEST(Resources, TemplatesCarryTheirStylesAndControls) {
    ui::SetResourceModule(&res::Module());
    const ui::DialogTemplate* main = ui::FindDialogTemplate(IDD_UPDATER_DIALOG);
    const ui::DialogTemplate* about = ui::FindDialogTemplate(IDD_ABOUTBOX);
    ASSERT_TRUE(main && about);
    // The styles are pinned as raw values, so any change to the template's style flags shows up
    // here.
    EXPECT_EQ(main->style, 0x90C80048u);
    EXPECT_EQ(main->exStyle, WS_EX_APPWINDOW);
    EXPECT_EQ(about->style, 0x80C800C8u);
    struct Expected {
        int id;
        DWORD style;
    };
    // The controls must come in this order, each with its exact style.
    const Expected mainControls[] = {{IDC_STATUS, 0x50020201},
                                     {IDC_PROGRESS, 0x40800000},
                                     {IDC_FRAME, 0x50000007},
                                     {IDC_DONE, 0x40020201}};
    ASSERT_EQ(main->controls.size(), std::size(mainControls));
    for (size_t i = 0; i < std::size(mainControls); ++i) {
        EXPECT_EQ(main->controls[i].id, mainControls[i].id);
        EXPECT_EQ(main->controls[i].style, mainControls[i].style) << i;
    }
    const DWORD aboutStyles[] = {0x50000003, 0x50020080, 0x50020000, 0x50030001};
    ASSERT_EQ(about->controls.size(), std::size(aboutStyles));
    for (size_t i = 0; i < std::size(aboutStyles); ++i)
        EXPECT_EQ(about->controls[i].style, aboutStyles[i]) << i;
    const ui::IconResource* icon = ui::FindIcon(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    // Each icon image holds one pixel entry per width × height position.
    for (const ui::IconImage& image : icon->images)
        EXPECT_EQ(image.pixels.size(), static_cast<size_t>(image.width * image.height));
}

} // namespace

#ifndef _WIN32
namespace {

// A device notice that comes while a worker's box is up: the user who reads boxes lets the loop
// handle it before answering; the instant user answers first.
TEST_F(Framework, ANoticeThatComesWhileABoxIsUpIsHandledBeforeAReaderAnswers) {
    // Runs once as a user who reads boxes and once as an instant user; the same pipe, watch and
    // hook setup is rebuilt on each pass.
    for (const bool reads : {true, false}) {
        int ends[2] = {-1, -1};
        ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
        // Only the reader pass sets a reading time; the reset at the end of the pass puts back -1,
        // which the instant pass then runs with.
        if (reads) ui.backend.SetReadingTime(std::chrono::milliseconds(0));
        bool handled = false, handledWhenAnswered = false;
        // The watch fires when the pipe's read end becomes readable; once handled is set, the `||
        // handled` keeps it set.
        ASSERT_TRUE(ui.backend.WatchDescriptor(ends[0], [&] {
            char byte;
            handled = ::read(ends[0], &byte, 1) == 1 || handled;
        }));
        // Runs when a box is answered and records whether the notice had been handled by that
        // moment.
        ui.backend.SetBoxHook(
            [&](const ui::headless::BoxRecord&) { handledWhenAnswered = handled; });
        WorkerArgs args{[] { MessageBoxW(nullptr, L"failed", nullptr, MB_OK); }};
        TestDialog dialog([&](TestDialog&) {
            rt::BeginThread(RunBody, 0, &args);
            return TRUE;
        });
        // As soon as the worker's box is up, one byte written to the pipe produces the notice.
        ui.backend.Then([] { return !ui::OpenBoxes().empty(); },
                        [&] { ASSERT_EQ(::write(ends[1], "n", 1), 1); });
        ui.backend.Then([] { return rt::RunningThreadCount() == 0; },
                        [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });

        dialog.DoModal();
        // Joined on each pass because TearDown only joins once, after both passes.
        rt::JoinAllThreads();

        EXPECT_EQ(handledWhenAnswered, reads) << (reads ? "reader" : "instant user");
        EXPECT_FALSE(ui.backend.Stalled());
        // The watch, hook and reading time are undone so the next pass starts from the same state.
        ui.backend.UnwatchDescriptor(ends[0]);
        ui.backend.SetBoxHook(nullptr);
        ui.backend.SetReadingTime(std::chrono::milliseconds(-1));
        ::close(ends[0]);
        ::close(ends[1]);
    }
}

} // namespace
#endif
