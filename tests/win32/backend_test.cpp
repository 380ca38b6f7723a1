// The Win32 back end on the platform's real windows: dialogs made from the template data, the
// framework's changes reaching them, the status-line colours and their one brush, input from
// the platform, and message boxes: their captions, workers' calls carried out while one is up,
// and a box taken down when its worker is abandoned.
#include "platform/rt/thread.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_map.h"
#include "platform/ui/win32/win32_backend.h"
#include "res/resources.h"
#include "tests/win32/probe.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each test runs a ScenarioDlg modally on a Win32Backend that the fixture starts and installs, and
// checks the real windows only through probe's plain handles. Checks that need the dialog alive
// run in the init callback or, from the worker, inside ui::Invoke. Every scenario ends its own
// dialog: from init, through posted input, or when the worker returns. The message-box tests arm
// probe::WhenBoxOpens before any box can appear, so each box is found and answered without a user.
constexpr unsigned kVkReturn = 0x0D;
constexpr unsigned kVkEscape = 0x1B;

// The main dialog's template with the status lines' colours; `onInit` runs in its
// initialisation, `worker` on a worker thread started there, which ends the dialog when done.
class ScenarioDlg : public CDialogEx {
public:
    ScenarioDlg(ui::win32::Win32Backend& backend, std::function<void(ScenarioDlg&)> onInit,
                std::function<void(ScenarioDlg&)> worker = nullptr)
        : CDialogEx(IDD_UPDATER_DIALOG), m_backend(backend), m_onInit(std::move(onInit)),
          m_worker(std::move(worker)) {}

    // Id 0 means the dialog itself. An id with no control gives nullptr, so tests assert on it
    // before probing.
    probe::Handle Native(int id = 0) const {
        const CWnd* wnd = id ? GetDlgItem(id) : this;
        return wnd ? m_backend.NativeWindow(ui::FromHwnd(wnd->m_hWnd)) : nullptr;
    }

    std::vector<UINT> commands;
    // The thread that rt::BeginThread returned, or 0 when OnInitDialog starts no worker. A test's
    // init callback may store its own thread here instead.
    uintptr_t thread = 0;

protected:
    // The init callback runs after the base initialisation, so the native windows already exist.
    // The worker starts after the callback, so whatever the callback arms, such as a box watcher,
    // is in place before the worker can act.
    BOOL OnInitDialog() override {
        CDialogEx::OnInitDialog();
        if (m_onInit) m_onInit(*this);
        if (m_worker)
            thread = rt::BeginThread(
                [](void* self) {
                    // The lambda captures nothing so that it can serve as a thread routine. The
                    // dialog travels through its void* argument.
                    auto* dlg = static_cast<ScenarioDlg*>(self);
                    dlg->m_worker(*dlg);
                    // EndDialog is passed to ui::Invoke rather than called directly from the
                    // worker thread.
                    ui::Invoke([dlg] { dlg->EndDialog(IDOK); });
                },
                0, this);
        return TRUE;
    }

    const MessageMap* GetMessageMap() const override {
        static const MessageMapEntry entries[] = {
            OnWmCtlColor<&ScenarioDlg::OnCtlColor>(),
            OnWmSysCommand<&ScenarioDlg::OnSysCommand>(),
        };
        // Both arrays are function statics, built once and shared by every ScenarioDlg. The map
        // names CDialogEx's map as its base, for the messages these two entries don't handle.
        static const MessageMap map{CDialogEx::GetThisMessageMap(), entries};
        return &map;
    }

    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT type) {
        HBRUSH base = CDialogEx::OnCtlColor(dc, wnd, type);
        const int id = wnd ? wnd->GetDlgCtrlID() : 0;
        if (id != IDC_STATUS && id != IDC_DONE) return base;
        dc->SetTextColor(RGB(0, 0, 0));
        dc->SetBkMode(TRANSPARENT);
        dc->SetBkColor(RGB(0, 255, 0));
        // The brush is made on first use and returned on every later request, so repaints add no
        // brushes. The status-line test asks 20 times and expects the same handle and an unchanged
        // live-brush count.
        if (!m_brush.GetSafeHandle()) m_brush.CreateSolidBrush(RGB(0, 255, 0));
        return m_brush;
    }

    void OnSysCommand(UINT id, LPARAM) {
        commands.push_back(id);
        // The four low bits of a system command are masked off before the comparison. A match ends
        // the dialog with IDOK, which is the result the About-entry case expects.
        if ((id & 0xFFF0) == IDM_ABOUTBOX) EndDialog(IDOK);
    }

private:
    ui::win32::Win32Backend& m_backend;
    std::function<void(ScenarioDlg&)> m_onInit;
    std::function<void(ScenarioDlg&)> m_worker;
    CBrush m_brush;
};

class Win32BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops the test when the back end failed to start, before it is installed or any dialog
        // is made.
        ASSERT_TRUE(backend.Started());
        ui::SetBackend(&backend);
        ui::SetResourceModule(&res::Module());
    }
    void TearDown() override { ui::SetBackend(nullptr); }

    ui::win32::Win32Backend backend;
};

TEST_F(Win32BackendTest, DialogIsMadeFromItsTemplateHiddenUntilShown) {
    struct Expected {
        int id;
        const wchar_t* className;
        uint32_t style;
    } controls[] = {
        {IDC_STATUS, L"Static", 0x50020201},
        {IDC_PROGRESS, L"msctls_progress32", 0x40800000},
        {IDC_FRAME, L"Button", 0x50000007},
        {IDC_DONE, L"Static", 0x40020201},
    };
    probe::Handle dialog = nullptr;
    ScenarioDlg dlg(backend, [&](ScenarioDlg& d) {
        dialog = d.Native();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(probe::Text(dialog), L"Camera Updater");
        EXPECT_FALSE(probe::Visible(dialog));
        for (const Expected& c : controls) {
            SCOPED_TRACE(c.id);
            probe::Handle control = d.Native(c.id);
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(probe::ControlId(control), c.id);
            EXPECT_EQ(_wcsicmp(probe::ClassName(control).c_str(), c.className), 0);
            // The progress bar draws an edge of its own in place of the border style.
            constexpr uint32_t kBorder = 0x00800000;
            EXPECT_EQ(probe::Style(control) & ~kBorder, c.style & ~kBorder);
        }
        // Ending in init makes DoModal return as soon as the modal run starts, without any input.
        d.EndDialog(IDOK);
    });
    dlg.DoModal();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(probe::Alive(dialog)) << "the dialog's window outlives its modal run";
}

TEST_F(Win32BackendTest, FrameworkChangesReachTheRealWindows) {
    // Declared before dlg, so the font outlives the dialog and the status control it is set on.
    CFont font;
    font.CreatePointFont(130, L"Times New Roman");
    ScenarioDlg dlg(
        backend,
        [&](ScenarioDlg& d) {
            d.SendMessage(
                WM_SETICON, ICON_BIG,
                reinterpret_cast<LPARAM>(LoadIconW(AfxGetResourceHandle(), IDR_MAINFRAME)));
            d.SendMessage(
                WM_SETICON, ICON_SMALL,
                reinterpret_cast<LPARAM>(LoadIconW(AfxGetResourceHandle(), IDR_MAINFRAME)));
            // With FALSE, GetSystemMenu gives the window's own copy, so the appended entries are
            // what LastSystemMenuEntry reads back.
            d.GetSystemMenu(FALSE)->AppendMenuW(MF_SEPARATOR);
            d.GetSystemMenu(FALSE)->AppendMenuW(MF_STRING, IDM_ABOUTBOX, L"About(&A)...");
            d.GetDlgItem(IDC_STATUS)
                ->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(HFONT(font)), TRUE);
        },
        [&](ScenarioDlg& d) {
            // From the worker, as the update does.
            d.GetDlgItem(IDC_STATUS)->SetWindowText(L"Applying update...");
            d.GetDlgItem(IDC_PROGRESS)->ShowWindow(SW_SHOW);
            // MAKELPARAM packs the two 16-bit bounds 0 and 1000, which come back as the pair (0,
            // 1000).
            SendMessageW(d.GetDlgItem(IDC_PROGRESS)->m_hWnd, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
            SendMessageW(d.GetDlgItem(IDC_PROGRESS)->m_hWnd, PBM_SETPOS, 250, 0);
            // The checks run after all of the worker's changes and before the worker returns and
            // the dialog ends.
            ui::Invoke([&] {
                EXPECT_TRUE(probe::Visible(d.Native()));
                EXPECT_EQ(probe::Text(d.Native(IDC_STATUS)), L"Applying update...");
                EXPECT_TRUE(probe::Visible(d.Native(IDC_PROGRESS)));
                EXPECT_EQ(probe::ProgressRange(d.Native(IDC_PROGRESS)), std::make_pair(0, 1000));
                EXPECT_EQ(probe::ProgressPosition(d.Native(IDC_PROGRESS)), 250);
                EXPECT_FALSE(probe::Visible(d.Native(IDC_DONE)));
                EXPECT_EQ(probe::FontFace(d.Native(IDC_STATUS)), L"Times New Roman");
                EXPECT_TRUE(probe::HasIcons(d.Native()));
                EXPECT_EQ(probe::LastSystemMenuEntry(d.Native()),
                          std::make_pair(uintptr_t{IDM_ABOUTBOX}, std::wstring(L"About(&A)...")));
            });
        });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(Win32BackendTest, StatusLinesAreBlackOnGreenWithOneBrush) {
    ScenarioDlg dlg(backend, nullptr, [&](ScenarioDlg& d) {
        ui::Invoke([&] {
            const int brushes = ui::LiveBrushCount();
            const probe::Drawn first = probe::AskColours(d.Native(IDC_STATUS));
            EXPECT_TRUE(first.brush);
            EXPECT_EQ(first.brushColour, 0x00FF00u);
            EXPECT_EQ(first.text, 0x000000u);
            EXPECT_EQ(first.background, 0x00FF00u);
            EXPECT_EQ(first.bkMode, TRANSPARENT);
            for (int i = 0; i < 20; ++i)
                EXPECT_EQ(probe::AskColours(d.Native(IDC_STATUS)).brushHandle, first.brushHandle);
            EXPECT_EQ(ui::LiveBrushCount(), brushes);
            // The frame keeps the system's colours.
            const probe::Drawn frame = probe::AskColours(d.Native(IDC_FRAME));
            // The frame takes the base branch of OnCtlColor, so it gets the base brush rather than
            // the green one.
            EXPECT_NE(frame.brushHandle, first.brushHandle);
            EXPECT_NE(frame.background, 0x00FF00u);
        });
    });
    dlg.DoModal();
}

TEST_F(Win32BackendTest, PlatformInputReachesTheFramework) {
    struct Case {
        const char* name;
        std::function<void(ScenarioDlg&)> input;
        INT_PTR result;
        std::vector<UINT> commands;
    } cases[] = {
        {"About entry",
         [](ScenarioDlg& d) { probe::PostSystemCommand(d.Native(), 0x0013); },
         IDOK,
         {0x0013}},
        {"Escape",
         [](ScenarioDlg& d) { probe::PostKey(d.Native(IDC_STATUS), kVkEscape); },
         IDCANCEL,
         {}},
        {"Enter", [](ScenarioDlg& d) { probe::PostKey(d.Native(), kVkReturn); }, IDOK, {}},
    };
    // Each case gets a fresh dialog. Its input is posted during init and is handled once the modal
    // loop runs. commands records only WM_SYSCOMMAND ids, so the two key cases expect it empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioDlg dlg(backend, c.input);
        EXPECT_EQ(dlg.DoModal(), c.result);
        EXPECT_EQ(dlg.commands, c.commands);
    }
}

TEST_F(Win32BackendTest, WorkerCallsAreCarriedOutWhileABoxIsUp) {
    // Shared lives on the test's stack for the whole test, so the second worker can reach it
    // through its void* argument. The callback fills box before it starts that worker.
    struct Shared {
        ScenarioDlg* dlg = nullptr;
        probe::Handle box = nullptr;
    } shared;
    int answer = -1;
    std::wstring textBehindTheBox;
    ScenarioDlg dlg(
        backend,
        [&](ScenarioDlg& d) {
            shared.dlg = &d;
            // Armed in init, before the worker starts, so the worker's box cannot open unwatched.
            probe::WhenBoxOpens([&](probe::Handle box) {
                shared.box = box;
                EXPECT_EQ(probe::Text(box), L"Warning");
                EXPECT_EQ(probe::BoxText(box), L"Turn off flash write protection failed");
                // The box's owner is the progress control, but TopOwner climbs to the root, which
                // is the dialog.
                EXPECT_EQ(probe::TopOwner(box), d.Native());
                // The dialog is disabled while the box is up, and the worker checks that it is
                // enabled again afterwards.
                EXPECT_FALSE(probe::Enabled(d.Native()));
                // A second worker changes the dialog and then answers the box: its call must
                // run while the box is still up.
                rt::BeginThread(
                    [](void* p) {
                        auto* s = static_cast<Shared*>(p);
                        // This thread changes a window of the dialog's thread, and the box's loop
                        // must carry out the call before the box is answered.
                        s->dlg->GetDlgItem(IDC_STATUS)->SetWindowText(L"behind the box");
                        probe::PressBoxButton(s->box, IDOK);
                    },
                    0, &shared);
            });
        },
        [&](ScenarioDlg& d) {
            answer = MessageBoxW(d.GetDlgItem(IDC_PROGRESS)->m_hWnd,
                                 L"Turn off flash write protection failed", L"Warning",
                                 MB_OK | MB_ICONWARNING | MB_TASKMODAL);
            ui::Invoke([&] {
                textBehindTheBox = probe::Text(d.Native(IDC_STATUS));
                EXPECT_TRUE(probe::Enabled(d.Native()));
            });
        });
    dlg.DoModal();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(textBehindTheBox, L"behind the box");
    EXPECT_FALSE(probe::Alive(shared.box));
}

// A box without a caption (the update's warnings) reaches the platform without one, so that
// Windows titles it in the user's language; a box with a caption keeps it.
TEST_F(Win32BackendTest, BoxWithoutCaptionIsTitledByThePlatform) {
    // Installed before either box and restored when the test's scope ends.
    const probe::BoxCaptionRecorder recorder;
    std::vector<std::wstring> titles;
    // The cast gives the initializer list one element type for both a null caption and a literal.
    for (const wchar_t* caption : {static_cast<const wchar_t*>(nullptr), L"ERROR"}) {
        // Re-armed on each pass, because the watcher fires only once.
        probe::WhenBoxOpens([&](probe::Handle box) {
            titles.push_back(probe::Text(box));
            probe::PressBoxButton(box, IDOK);
        });
        // Called directly from the test thread, so the call goes through the program's patched
        // MessageBoxW import.
        EXPECT_EQ(MessageBoxW(nullptr, L"Erase flash fail", caption,
                              MB_TASKMODAL | MB_ICONWARNING | MB_OK),
                  IDOK);
    }
    EXPECT_EQ(recorder.Captions(),
              (std::vector<std::optional<std::wstring>>{std::nullopt, L"ERROR"}));
    // Wine's default title, as Windows' in English.
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"Error", L"ERROR"}));
}

TEST_F(Win32BackendTest, BoxOfAnAbandonedWorkerIsTakenDown) {
    // Abandoned by the user-interface thread (a removal notice while the box is up) or by
    // another thread.
    for (bool fromUiThread : {true, false}) {
        SCOPED_TRACE(fromUiThread ? "abandoned on the user-interface thread" : "by another thread");
        probe::Handle box = nullptr;
        // Starts true, so each path must set it false itself: the first by reading visibility, the
        // second directly.
        bool shownAfterAbandon = true;
        int answer = -1;
        ScenarioDlg* self = nullptr;
        ScenarioDlg dlg(backend, [&](ScenarioDlg& d) {
            self = &d;
            probe::WhenBoxOpens([&](probe::Handle b) {
                box = b;
                if (fromUiThread) {
                    rt::AbandonThread(self->thread);
                    // Taken down at once: hidden now, destroyed when its loop returns.
                    shownAfterAbandon = probe::Visible(b);
                    self->EndDialog(IDCANCEL);
                    return;
                }
                // The other-thread path doesn't check visibility. It only needs the box gone by
                // the end.
                shownAfterAbandon = false;
                rt::BeginThread(
                    [](void* p) {
                        auto* dlg = static_cast<ScenarioDlg*>(p);
                        rt::AbandonThread(dlg->thread);
                        ui::Invoke([dlg] { dlg->EndDialog(IDCANCEL); });
                    },
                    0, self);
            });
            // Here init starts the box's thread itself and stores it in d.thread, so both abandon
            // paths can name it. The box has no owner and a null caption.
            d.thread = rt::BeginThread(
                [](void* p) {
                    *static_cast<int*>(p) =
                        MessageBoxW(nullptr, L"Erase flash fail", nullptr, MB_OK | MB_TASKMODAL);
                },
                0, &answer);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        // Waits for the abandoned worker, so answer has its final value before it is checked.
        rt::JoinThread(dlg.thread);
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(shownAfterAbandon);
        EXPECT_FALSE(probe::Alive(box));
        // The abandoned worker's MessageBoxW is expected to return 0, not a button id.
        EXPECT_EQ(answer, 0);
    }
}

} // namespace
