/*
 * Checks the updater dialog's appearance and its About box in the headless UI. Each test plugs in
 * the simulated camera, supplies an image and queues steps on `ui.backend` with Then. A step waits
 * for its condition and then acts as the user while Run drives the update to its end. After that,
 * the test checks the recorded dialogs, control states, colours, brushes and paints. RunWith is
 * the shared form for tests that act only after the update has ended.
 */
#include "platform/ui/gdi.h"
#include "updater_fixture.h"

#include <atomic>

namespace {

using ui::headless::DialogWindow;

// Runs the update to its end; `afterUpdate` then acts as the user, and the dialog is closed.
class Appearance : public UpdaterRun {
protected:
    // The caller's actions run at UpdateEnded, and the main dialog is then closed in the same
    // step. Every queued step must have run, and the backend must not have stalled.
    void RunWith(std::function<void()> afterUpdate) {
        PlugCamera();
        PutImage("camera.src", ImageBytes());
        ui.backend.Then(UpdateEnded, [afterUpdate] {
            afterUpdate();
            ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG);
        });
        Run();
        EXPECT_TRUE(ui.backend.ScriptDone());
        EXPECT_FALSE(ui.backend.Stalled());
    }

    // Counts how many About boxes were created, from the list of dialogs made.
    static size_t AboutBoxesMade(const std::vector<UINT>& dialogs) {
        return static_cast<size_t>(std::count(dialogs.begin(), dialogs.end(), IDD_ABOUTBOX));
    }
};

// The steps that close the About box are queued before the commands are picked. Each About box
// runs modally inside PickSystemCommand, so something already queued must close it, or the command
// would never return. The range 0x10 to 0x1F holds 16 commands.
TEST_F(Appearance, EverySystemCommandFrom0x10To0x1FOpensTheAboutBox) {
    std::vector<UINT> opened;
    RunWith([&] {
        for (UINT id = 0x0010; id <= 0x001F; ++id) {
            // The About box runs modally inside the command; Escape in it closes it.
            ui.backend.Then([] { return DialogWindow(IDD_ABOUTBOX) != nullptr; },
                            [&opened, id] {
                                opened.push_back(id);
                                ui::headless::PressKey(IDD_ABOUTBOX, VK_ESCAPE);
                            });
        }
        for (UINT id = 0x0010; id <= 0x001F; ++id)
            ui::headless::PickSystemCommand(IDD_UPDATER_DIALOG, id);
        // These are the neighbours on each side of the range; the counts of 16 below show that
        // neither opens a box.
        ui::headless::PickSystemCommand(IDD_UPDATER_DIALOG, 0x0020);
        ui::headless::PickSystemCommand(IDD_UPDATER_DIALOG, 0x000F);
    });

    EXPECT_EQ(opened.size(), 16u);
    EXPECT_EQ(AboutBoxesMade(ui.backend.DialogsMade()), 16u);
    const auto about = ui.backend.State(IDD_ABOUTBOX);
    EXPECT_EQ(about.text, L"About Camera Updater");
}

// For each of the four ways to close the About box, the step tries to close the main dialog while
// the About box is up. It records that the main dialog is disabled and that the About box
// survived, and only then closes it.
TEST_F(Appearance, TheAboutBoxClosesLikeAnyDialogAndHoldsTheMainDialogMeanwhile) {
    struct Seen {
        bool mainEnabled;
        bool aboutOpenAfterClosingMain;
    };
    std::vector<Seen> seen;
    std::vector<std::function<void()>> closers = {
        [] { ui::headless::ClickButton(IDD_ABOUTBOX, IDOK); },
        [] { ui::headless::PressKey(IDD_ABOUTBOX, VK_RETURN); },
        [] { ui::headless::PressKey(IDD_ABOUTBOX, VK_ESCAPE); },
        [] { ui::headless::ClickCloseBox(IDD_ABOUTBOX); },
    };
    RunWith([&] {
        for (auto& close : closers) {
            // `close` refers to an element of `closers`, which outlives every step because the
            // steps run inside RunWith.
            ui.backend.Then([&seen, &close, this] {
                // The main dialog takes no input: its close box does nothing.
                ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG);
                seen.push_back({MainDialog().enabled, DialogWindow(IDD_ABOUTBOX) != nullptr});
                close();
            });
            ui::headless::PickSystemCommand(IDD_UPDATER_DIALOG, IDM_ABOUTBOX);
            // Once the modal command has returned, the About box is gone and the main dialog takes
            // input again.
            EXPECT_EQ(DialogWindow(IDD_ABOUTBOX), nullptr);
            EXPECT_TRUE(MainDialog().enabled);
        }
    });

    ASSERT_EQ(seen.size(), closers.size());
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.mainEnabled);
        EXPECT_TRUE(s.aboutOpenAfterClosingMain);
    }
    EXPECT_TRUE(BoxTexts().empty());
}

// The About box is opened after 100 flash writes, in the middle of programming. The update must
// still run to completion behind it, since the status already reads "Update complete!" before
// Escape closes the box. `writes` is atomic because the hook runs on the worker thread.
TEST_F(Appearance, TheUpdateGoesOnBehindTheAboutBox) {
    PlugCamera();
    PutImage("camera.src", ImageBytes());
    std::atomic<int> writes{0};
    camera->SetRequestHook([&](int, const sim::Request& r) {
        if (OnWorker() && r.selector == 3 && r.IsSet() && !(r.sent[2] & 0x80)) ++writes;
    });
    std::wstring statusInAbout;
    ui.backend.Then([&] { return writes >= 100; },
                    [] { ui::headless::PickSystemCommand(IDD_UPDATER_DIALOG, IDM_ABOUTBOX); });
    ui.backend.Then(UpdateEnded, [&] {
        statusInAbout = Control(IDC_STATUS).text;
        ui::headless::PressKey(IDD_ABOUTBOX, VK_ESCAPE);
    });
    ui.backend.Then([] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });

    Run();

    EXPECT_EQ(statusInAbout, L"Update complete!");
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(ui.backend.ScriptDone());
}

// Thread starts are held, so the first step sees the status line as first drawn, before the worker
// begins; releasing them lets the update run. Fifty restores after the update force repeated
// repaints, and one live brush then shows that the green brush was made once and reused. The count
// of zero at the end shows it was freed with the dialog. 0xFF00 is green in COLORREF order.
TEST_F(Appearance, StatusLinesAreBlackOnGreenWithOneBrushForTheDialogsLife) {
    ui::Colours statusAtFirstDisplay;
    int brushesAfterRepaints = -1;
    PlugCamera();
    PutImage("camera.src", ImageBytes());
    rt::HoldThreadStarts(true);
    ui.backend.Then([&] {
        statusAtFirstDisplay = Control(IDC_STATUS).colours;
        rt::HoldThreadStarts(false);
    });
    ui.backend.Then(UpdateEnded, [&] {
        for (int i = 0; i < 50; ++i)
            ui::headless::PickSystemCommand(IDD_UPDATER_DIALOG, SC_RESTORE);
        brushesAfterRepaints = ui::LiveBrushCount();
        ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG);
    });
    Run();

    EXPECT_TRUE(statusAtFirstDisplay.asked);
    for (int id : {IDC_STATUS, IDC_DONE}) {
        const auto c = Control(id).colours;
        EXPECT_EQ(c.text, RGB(0, 0, 0)) << id;
        EXPECT_EQ(c.bkMode, TRANSPARENT) << id;
        EXPECT_EQ(c.background, 0xFF00u) << id;
        EXPECT_EQ(Control(id).brushColour, 0xFF00u) << id;
    }
    EXPECT_EQ(statusAtFirstDisplay.background, 0xFF00u);
    EXPECT_EQ(statusAtFirstDisplay.brush, Control(IDC_DONE).colours.brush);
    // The frame and the dialog itself keep the base dialog's colours.
    for (int id : {IDC_FRAME, 0}) {
        const auto c = ui.backend.State(IDD_UPDATER_DIALOG, id).colours;
        EXPECT_TRUE(c.asked) << id;
        EXPECT_EQ(c.brush, GetSysColorBrush(COLOR_BTNFACE)) << id;
        EXPECT_EQ(c.background, GetSysColor(COLOR_BTNFACE)) << id;
    }
    EXPECT_EQ(brushesAfterRepaints, 1);
    EXPECT_EQ(ui::LiveBrushCount(), 0);
}

// With a 32 by 32 icon, exactly one iconic paint of the main dialog must erase its background and
// draw the big icon centred in the empty client area. Paints that are not iconic draw no icon, and
// after the restore the dialog is no longer iconic.
TEST_F(Appearance, MinimisedTheDialogDrawsItsIconCentredInTheClientArea) {
    ui.backend.SetIconSize(32, 32);
    RunWith([] {
        ui::headless::PickSystemCommand(IDD_UPDATER_DIALOG, SC_MINIMIZE);
        ui::headless::PickSystemCommand(IDD_UPDATER_DIALOG, SC_MOVE); // default processing: nothing
        ui::headless::PickSystemCommand(IDD_UPDATER_DIALOG, SC_RESTORE);
    });

    std::vector<ui::headless::PaintEvent> iconic;
    for (const auto& p : ui.backend.Paints())
        if (p.iconic && p.dialog == IDD_UPDATER_DIALOG) iconic.push_back(p);
    ASSERT_EQ(iconic.size(), 1u);
    EXPECT_TRUE(iconic[0].paint.iconBackgroundErased);
    ASSERT_EQ(iconic[0].paint.icons.size(), 1u);
    // A minimised window's client area is empty: (0 - 32 + 1) / 2 rounds toward zero.
    EXPECT_EQ(iconic[0].paint.icons[0].x, -15);
    EXPECT_EQ(iconic[0].paint.icons[0].y, -15);
    EXPECT_EQ(iconic[0].paint.icons[0].icon, MainDialog().bigIcon);
    EXPECT_FALSE(MainDialog().iconic);
    for (const auto& p : ui.backend.Paints()) {
        if (!p.iconic) {
            EXPECT_TRUE(p.paint.icons.empty());
        }
    }
}

} // namespace
