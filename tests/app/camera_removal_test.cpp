/*
 * Tests how the updater reacts when the camera disappears. The parameterised suite pulls the
 * camera at a chosen phase of the update, found by watching the worker's camera requests and its
 * one-second pauses. It then expects no further camera requests, exactly one error box and a
 * failed status. The other tests cover removal while a warning box is up, during the pause after a
 * restart and after the update, repeated notices, and device notices that must leave the update
 * running.
 */
#include "link/chip_table.h"
#include "support/camera_fixture.h"
#include "updater_fixture.h"

#include <atomic>

namespace {

// The text must match the dialog's message character for character, including the spaces, the
// newline and the tab.
const std::wstring kPulledOut = L"The device has been pulled out \n \t Update falied";

enum class Phase { Identification, WriteProtection, Erase, BlankCheck, Programming, Verify };

struct PhaseCase {
    const char* name;
    Phase phase;
};

// Selector-3 sets are told apart by bit 7 of their third byte: set for a read, clear for a write.
// The size check comes before `sent[2]` is indexed.
bool IsFlashRead(const sim::Request& r) {
    return r.selector == 3 && r.IsSet() && r.sent.size() > 2 && (r.sent[2] & 0x80);
}
bool IsFlashWrite(const sim::Request& r) {
    return r.selector == 3 && r.IsSet() && r.sent.size() > 2 && !(r.sent[2] & 0x80);
}
// Only a selector-1 set with exactly these four bytes counts.
bool IsChipIdRead(const sim::Request& r) {
    return r.selector == 1 && r.IsSet() && r.sent == std::vector<uint8_t>{0x1F, 0x10, 0x00, 0xFF};
}

class RemovalDuringUpdate : public UpdaterRun, public ::testing::WithParamInterface<PhaseCase> {
protected:
    // Pulls the camera out once, from inside the worker's request or pause, and notes how many
    // requests the camera had seen by then.
    void PullNow() {
        if (m_pulled.exchange(true)) return;
        requestsAtRemoval = camera->RequestCount();
        PullCamera();
    }

    // Atomic because it is set from hooks on the worker thread and read by the test thread.
    std::atomic<bool> m_pulled{false};
    int requestsAtRemoval = -1;
};

// The phase decides the trigger. Identification pulls at the worker's first request, and
// WriteProtection at the chip-ID read. Erase pulls in the worker's one-second pause. BlankCheck
// pulls at the first flash read after that pause, Programming at the 100th flash write, and Verify
// at the first flash read after any write.
TEST_P(RemovalDuringUpdate, AbandonsTheUpdateAndReportsTheRemoval) {
    const Phase phase = GetParam().phase;
    PlugCamera();
    PutImage("camera.src", ImageBytes());
    bool erased = false;
    int writes = 0;
    camera->SetRequestHook([&](int, const sim::Request& r) {
        if (!OnWorker()) return;
        if (IsFlashWrite(r)) ++writes;
        const bool now = (phase == Phase::Identification) ||
                         (phase == Phase::WriteProtection && IsChipIdRead(r)) ||
                         (phase == Phase::BlankCheck && erased && IsFlashRead(r)) ||
                         (phase == Phase::Programming && writes == 100) ||
                         (phase == Phase::Verify && writes > 0 && IsFlashRead(r));
        if (now) PullNow();
    });
    // A one-second sleep on the worker is taken as the pause after the erase, so later flash reads
    // count as the blank check.
    clock.clock.SetHook([&](DWORD ms) {
        if (ms != 1000 || !OnWorker()) return;
        erased = true;
        if (phase == Phase::Erase) PullNow();
    });
    ui.backend.Then(UpdateEnded, [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });

    Run();

    ASSERT_TRUE(m_pulled);
    // Any camera request after the pull would raise the count above the one noted in PullNow.
    EXPECT_EQ(camera->RequestCount(), requestsAtRemoval) << "a camera request after the removal";
    // The removal box alone: the later close asks nothing, since the update has ended.
    ASSERT_EQ(BoxTexts(), std::vector<std::wstring>{kPulledOut});
    const auto box = ui.backend.Boxes()[0];
    EXPECT_EQ(box.caption, L"Error");
    EXPECT_EQ(box.style, MB_OK);
    EXPECT_EQ(box.ownerDialog, static_cast<UINT>(IDD_UPDATER_DIALOG));
    EXPECT_EQ(Control(IDC_STATUS).text, L"Update falied");
    // On a reported removal, the progress bar stays shown and the Done label never appears.
    EXPECT_TRUE(Control(IDC_PROGRESS).visible);
    EXPECT_FALSE(Control(IDC_DONE).everVisible);
    EXPECT_FALSE(ui.backend.Stalled());
}

// Each case's name becomes the suffix of its test's name.
INSTANTIATE_TEST_SUITE_P(Phases, RemovalDuringUpdate,
                         ::testing::Values(PhaseCase{"Identification", Phase::Identification},
                                           PhaseCase{"WriteProtection", Phase::WriteProtection},
                                           PhaseCase{"Erase", Phase::Erase},
                                           PhaseCase{"BlankCheck", Phase::BlankCheck},
                                           PhaseCase{"Programming", Phase::Programming},
                                           PhaseCase{"Verify", Phase::Verify}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

using CameraRemoval = UpdaterRun;

// True only when the topmost open box shows this text.
bool BoxOpen(const std::wstring& text) {
    const auto boxes = ui::OpenBoxes();
    return !boxes.empty() && boxes.back()->text == text;
}

// Thread starts are held until the first step has zeroed the eight bytes at 0xDFF8, so the
// worker's ROM version read fails and puts up a warning box. Pulling the camera while that box is
// open must close it with answer 0 and then show the removal box.
TEST_F(CameraRemoval, InsideTheWarningBoxClosesTheBoxAndReportsTheRemoval) {
    PlugCamera();
    PutImage("camera.src", ImageBytes());
    rt::HoldThreadStarts(true);
    int requestsAtRemoval = -1;
    ui.backend.Then([&] {
        // The controller's record is gone by the time the worker identifies it.
        std::fill_n(camera->controller.memory.begin() + 0xDFF8, 8, 0);
        rt::HoldThreadStarts(false);
    });
    ui.backend.Then([] { return BoxOpen(L"read ROM version fail"); },
                    [&] {
                        requestsAtRemoval = camera->RequestCount();
                        PullCamera();
                    });
    ui.backend.Then(UpdateEnded, [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });

    Run();

    EXPECT_EQ(camera->RequestCount(), requestsAtRemoval);
    const auto boxes = ui.backend.Boxes();
    ASSERT_EQ(BoxTexts(), (std::vector<std::wstring>{L"read ROM version fail", kPulledOut}));
    EXPECT_EQ(boxes[0].answer, 0) << "closed with the removal, not by the user";
    // The warning box is owned by the progress control, not by the dialog.
    EXPECT_EQ(boxes[0].ownerId, IDC_PROGRESS);
    EXPECT_EQ(Control(IDC_STATUS).text, L"Update falied");
    EXPECT_TRUE(Control(IDC_PROGRESS).visible);
    EXPECT_FALSE(ui.backend.Stalled());
}

} // namespace

namespace {

// Chip-table row 31 (721R0) pauses after its restart; the simulated controller erases as the
// factory model does, so the worker takes it for row 31 once programming has begun.
constexpr int32_t kPausingModelRow = 31;

// On each flash write, the hook switches the worker's chip index to the pausing row. The second
// one-second pause, the one after the restart, is where the camera is pulled. The removal must
// still be handled as happening during the update.
TEST_F(CameraRemoval, DuringThePauseAfterTheRestartCountsAsDuringTheUpdate) {
    PlugCamera();
    PutImage("camera.src", ImageBytes());
    camera->SetRequestHook([&](int, const sim::Request& r) {
        if (OnWorker() && IsFlashWrite(r))
            g_chipIndex = kPausingModelRow; // the worker's own thread
    });
    int pauses = 0;
    int requestsAtRemoval = -1;
    clock.clock.SetHook([&](DWORD ms) {
        if (ms != 1000 || !OnWorker() || ++pauses != 2) return;
        requestsAtRemoval = camera->RequestCount();
        PullCamera();
    });
    ui.backend.Then(UpdateEnded, [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });

    Run();

    ASSERT_EQ(pauses, 2) << "the erase pause, then the restart pause";
    EXPECT_EQ(camera->RequestCount(), requestsAtRemoval);
    // The first eight characters of the last trace line identify the final request as the restart
    // write.
    EXPECT_EQ(TraceLines(*camera).back().substr(0, 8), "S1 73 10")
        << "the restart write is the last";
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{kPulledOut});
    EXPECT_EQ(Control(IDC_STATUS).text, L"Update falied");
    EXPECT_FALSE(Control(IDC_DONE).everVisible);
}

} // namespace

namespace {

enum class Other { UsbDeviceGone, UsbDeviceArrives, VolumeGone, NoData, CameraGoneNameStays };

struct IgnoredCase {
    const char* name;
    Other event;
};

class IgnoredDuringUpdate : public UpdaterRun, public ::testing::WithParamInterface<IgnoredCase> {};

// At the 100th flash write, one notice is sent that must not stop the update. Only
// CameraGoneNameStays actually pulls the camera, and for it a twin device with the same friendly
// name stays listed.
TEST_P(IgnoredDuringUpdate, LeavesTheUpdateAlone) {
    const Other event = GetParam().event;
    PlugCamera();
    if (event == Other::CameraGoneNameStays) {
        // Another video device with the camera's name, after it in the list.
        devenum::sim::DeviceSpec twin;
        twin.friendlyName = L"USB Camera";
        // A different path but the camera's friendly name, so a search by name still finds a
        // device.
        twin.devicePath = L"\\\\?\\usb#twin";
        devenum::sim::AddDevice(twin);
    }
    PutImage("camera.src", ImageBytes());
    int writes = 0;
    camera->SetRequestHook([&](int, const sim::Request& r) {
        if (!OnWorker() || !IsFlashWrite(r) || ++writes != 100) return;
        switch (event) {
        case Other::UsbDeviceGone:
            notify::sim::RemoveUsbDevice(L"\\\\?\\USB#VID_046D&PID_C077#1");
            break;
        case Other::UsbDeviceArrives:
            notify::sim::ArriveUsbDevice(L"\\\\?\\USB#VID_046D&PID_C077#1");
            break;
        case Other::VolumeGone:
            notify::sim::RemoveVolume();
            break;
        case Other::NoData:
            // A removal broadcast that carries no device data.
            notify::Broadcast(DBT_DEVICEREMOVECOMPLETE, nullptr);
            break;
        case Other::CameraGoneNameStays:
            PullCamera();
            break;
        }
    });
    ui.backend.Then(UpdateEnded, [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });

    Run();

    // At least 100 writes shows that the hook reached the point where the notice was sent.
    ASSERT_GE(writes, 100);
    EXPECT_TRUE(BoxTexts().empty());
    if (event == Other::CameraGoneNameStays) {
        // The worker goes on with a camera that no longer answers; its checks fail.
        EXPECT_EQ(Control(IDC_STATUS).text, L"Update falied");
        // In this case the progress bar ends hidden, unlike the reported removals above, where it
        // stays shown.
        EXPECT_FALSE(Control(IDC_PROGRESS).visible);
    } else {
        EXPECT_EQ(Control(IDC_STATUS).text, L"Update complete!");
        EXPECT_EQ(Control(IDC_DONE).text, L"Done");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Events, IgnoredDuringUpdate,
    ::testing::Values(IgnoredCase{"AnotherUsbDeviceRemoved", Other::UsbDeviceGone},
                      IgnoredCase{"UsbDeviceArrives", Other::UsbDeviceArrives},
                      IgnoredCase{"VolumeRemoved", Other::VolumeGone},
                      IgnoredCase{"RemovalWithoutData", Other::NoData},
                      IgnoredCase{"CameraGoneButItsNameStays", Other::CameraGoneNameStays}),
    [](const auto& info) { return std::string(info.param.name); });

// A pull in the UpdateEnded step comes too late to matter: no box appears, and the status stays
// complete.
TEST_F(CameraRemoval, AfterTheUpdateIsIgnored) {
    PlugCamera();
    PutImage("camera.src", ImageBytes());
    ui.backend.Then(UpdateEnded, [this] { PullCamera(); });
    ui.backend.Then([] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });

    Run();

    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_EQ(Control(IDC_STATUS).text, L"Update complete!");
    EXPECT_TRUE(ui.backend.ScriptDone());
}

// The camera is pulled at the 10th flash write. While the removal box is up, a second removal
// notice for another device arrives, and it must not add a second box. ScriptDone confirms that
// the second step did run.
TEST_F(CameraRemoval, FurtherNoticesWhileTheMessageIsUpAreIgnored) {
    PlugCamera();
    PutImage("camera.src", ImageBytes());
    int writes = 0;
    camera->SetRequestHook([&](int, const sim::Request& r) {
        if (OnWorker() && IsFlashWrite(r) && ++writes == 10) PullCamera();
    });
    ui.backend.Then([] { return BoxOpen(kPulledOut); },
                    [] { notify::sim::RemoveUsbDevice(L"\\\\?\\USB#VID_1209&PID_0001#again"); });
    ui.backend.Then(UpdateEnded, [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });

    Run();

    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{kPulledOut});
    EXPECT_TRUE(ui.backend.ScriptDone());
}

} // namespace
