// The whole program on the Linux back ends, headless, against the fake kernel over a fixture
// tree, with the simulated camera behind the fake: the request trace of a full update next to
// the one on the simulated back end, a camera pulled out while udev reports it, a node this user
// may not open (with and without the camera on another node), and a machine with no camera.
#include "app/updater_fixture.h"
#include "backend_switch.h"
#include "fake_events.h"
#include "fake_kernel.h"
#include "main/linux_program.h"
#include "platform/utf8.h"
#include "support/camera_fixture.h"
#include "uvc_descriptors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>

namespace {

using namespace uvc_test;

const std::wstring kPulledOut = L"The device has been pulled out \n \t Update falied";

// The simulated camera answers where the Linux filter puts the extension unit.
void AnswerOnNodeTwo(sim::Camera& camera) {
    camera.nodes = {{sim::kOtherNodeType}, {sim::kOtherNodeType}, {KSNODETYPE_DEV_SPECIFIC}};
    camera.requestNodeIds = {2};
}

// Every field of every request, one line each; without the requests to nodes that are not the
// extension unit, when `reachingTheUnit` (on Linux those end in the filter).
std::vector<std::string> FullTrace(const sim::Camera& camera, bool reachingTheUnit = false) {
    std::vector<std::string> lines;
    char head[96];
    for (const sim::Request& r : camera.Trace()) {
        if (reachingTheUnit && r.status == sim::kNoSuchNodeStatus) continue;
        std::snprintf(head, sizeof head, "%08X sel %u node %u status %08X ",
                      static_cast<unsigned>(r.flags), static_cast<unsigned>(r.selector),
                      static_cast<unsigned>(r.nodeId), static_cast<unsigned>(r.status));
        lines.push_back(head + Hex(r.sent) + " -> " + Hex(r.reply));
    }
    return lines;
}

class LinuxRun : public UpdaterRun {
protected:
    LinuxRun() : kernel(fixture), useKernel(kernel) {}

    // A camera of the family in layout A (its extension unit, unit 4, is node 2) on USB port
    // `port`: its capture and metadata nodes, the simulated camera behind the extension unit.
    std::shared_ptr<sim::Camera> PlugLinuxCamera(const std::string& port = "1-1",
                                                 const std::string& capture = "video0",
                                                 const std::string& meta = "video1") {
        auto plugged = sim::FactoryCamera();
        AnswerOnNodeTwo(*plugged);
        fixture.AddUsbDevice(port, LayoutA());
        fixture.AddNode(capture, port, 0);
        fixture.AddNode(meta, port, 0, "uvcvideo", 1);
        FakeNode& node = kernel.Node("/dev/" + capture);
        node.units[4] = CameraControls();
        node.camera = plugged;
        node.nodeOfUnit = {{4, 2}};
        kernel.Node("/dev/" + meta).deviceCaps = V4L2_CAP_META_CAPTURE;
        if (!camera) camera = plugged;
        return plugged;
    }

    // The camera leaves as the kernel shows it: nodes gone, then the remove events.
    void PullLinuxCamera() {
        for (const char* name : {"video0", "video1"}) {
            kernel.Unplug(std::string("/dev/") + name);
            fixture.RemoveNode(name);
        }
        camera->Unplug();
        const std::string usb = "/devices/pci0000:00/0000:00:14.0/usb1/1-1";
        events.Emit({"remove", "video4linux", usb + "/1-1:1.0/video4linux/video1"});
        events.Emit({"remove", "video4linux", usb + "/1-1:1.0/video4linux/video0"});
        events.Emit({"remove", "usb", usb + "/1-1:1.0"});
        events.Emit({"remove", "usb", usb});
    }

    int RunLinux() { return program::RunOnLinux(L"/usr/bin/camera-updater", events.Source()); }

    SysfsFixture fixture;
    FakeKernel kernel;
    kernel::ScopedKernel useKernel;
    FakeEvents events;
};

TEST_F(LinuxRun, FullUpdateSendsTheSameRequestsAsOnTheSimulatedBackEnd) {
    const std::vector<uint8_t> image = ImageBytes();
    PutImage("camera.src", image);
    const auto close = [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); };

    std::vector<std::string> simulated;
    {
        ScopedSimulatedDevices simulatedDevices;
        PlugCamera();
        AnswerOnNodeTwo(*camera);
        ui.backend.Then(UpdateEnded, close);
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(Control(IDC_STATUS).text, L"Update complete!");
        // Attempt 1's chip-id read, to node 1, is refused by this camera and never leaves the
        // Linux filter.
        EXPECT_EQ(FullTrace(*camera).size(), FullTrace(*camera, true).size() + 1);
        simulated = FullTrace(*camera, true);
        rt::JoinAllThreads();
        devenum::sim::Clear();
    }
    ResetXuDeviceForTests();
    notify::ResetForTests();
    ui.backend.Clear();
    camera.reset();

    PlugLinuxCamera();
    ui.backend.Then(UpdateEnded, close);
    EXPECT_EQ(RunLinux(), 0);
    EXPECT_FALSE(ui.backend.Stalled());
    EXPECT_TRUE(ui.backend.Boxes().empty());
    EXPECT_EQ(Control(IDC_STATUS).text, L"Update complete!");
    const std::vector<uint8_t>& flash = camera->controller.flash.memory;
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    const std::vector<std::string> onLinux = FullTrace(*camera);
    EXPECT_GT(onLinux.size(), 8192u); // at least one request per eight image bytes
    EXPECT_TRUE(onLinux == simulated) << onLinux.size() << " requests against " << simulated.size();
    // One ioctl per request, and the node closed again with the program's filters.
    EXPECT_EQ(kernel.Queries().size(), onLinux.size());
}

TEST_F(LinuxRun, CameraPulledOutDuringTheUpdateIsReportedThroughUdev) {
    PutImage("camera.src", ImageBytes());
    PlugLinuxCamera();
    std::mutex mutex;
    std::condition_variable abandoned;
    const int listener = rt::AddThreadListener([&] {
        { std::lock_guard lock(mutex); }
        abandoned.notify_all();
    });
    camera->SetRequestHook([&](int index, const sim::Request&) {
        if (index == 500) {
            // Another device goes and one arrives: nothing happens.
            events.Emit({"add", "usb", "/devices/pci0000:00/0000:00:14.0/usb1/1-2"});
            events.Emit({"remove", "usb", "/devices/pci0000:00/0000:00:14.0/usb1/1-2"});
            events.Emit({"remove", "block", "/devices/virtual/block/loop0"});
        }
        if (index != 3000) return;
        PullLinuxCamera();
        // The dialog learns of it on its own thread and abandons this worker.
        std::unique_lock lock(mutex);
        abandoned.wait_for(lock, std::chrono::seconds(30), [] { return rt::IsAbandoned(); });
    });
    ui.backend.Then(UpdateEnded, [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });

    RunLinux();
    rt::RemoveThreadListener(listener);

    EXPECT_FALSE(ui.backend.Stalled());
    ASSERT_EQ(ui.backend.Boxes().size(), 1u);
    EXPECT_EQ(ui.backend.Boxes()[0].text, kPulledOut);
    EXPECT_EQ(ui.backend.Boxes()[0].caption, L"Error");
    EXPECT_EQ(Control(IDC_STATUS).text, L"Update falied");
    EXPECT_TRUE(Control(IDC_PROGRESS).visible);
    EXPECT_FALSE(Control(IDC_DONE).visible);
    // The worker sent nothing once abandoned.
    EXPECT_EQ(camera->RequestCount(), 3001);
}

TEST_F(LinuxRun, ANodeThisUserMayNotOpenIsNamedWithTheAccessItNeeds) {
    PutImage("camera.src", ImageBytes());
    PlugLinuxCamera();
    kernel.Node("/dev/video0").openError = EACCES;
    kernel.Node("/dev/video1").openError = EACCES;
    // A webcam of another kind that opens: the search finds no camera there.
    fixture.AddUsbDevice("1-3", Descriptors({VideoFunction(0, {ProcessingUnit(2)})}));
    fixture.AddNode("video4", "1-3", 0, "uvcvideo", 0, "Other Webcam");

    EXPECT_NE(RunLinux(), 0);

    ASSERT_EQ(ui.backend.Boxes().size(), 1u);
    const ui::headless::BoxRecord box = ui.backend.Boxes()[0];
    EXPECT_EQ(box.caption, L"Error");
    EXPECT_NE(box.text.find(L"/dev/video0 (USB Camera)"), std::wstring::npos)
        << text::ToUtf8(box.text);
    EXPECT_NE(box.text.find(L"\"video\" group"), std::wstring::npos);
    EXPECT_EQ(box.text.find(L"video1"), std::wstring::npos);
    EXPECT_EQ(box.text.find(L"video4"), std::wstring::npos);
    EXPECT_TRUE(ui.backend.DialogsMade().empty());
    EXPECT_EQ(camera->RequestCount(), 0);
}

TEST_F(LinuxRun, AnUnreadableNodeDoesNotStopTheUpdateOfTheCameraOnAnother) {
    const std::vector<uint8_t> image = ImageBytes();
    PutImage("camera.src", image);
    const std::shared_ptr<sim::Camera> unreadable = PlugLinuxCamera("1-1", "video0", "video1");
    kernel.Node("/dev/video0").openError = EACCES;
    kernel.Node("/dev/video1").openError = EACCES;
    const std::shared_ptr<sim::Camera> ours = PlugLinuxCamera("1-2", "video2", "video3");
    ui.backend.Then(UpdateEnded, [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });

    EXPECT_EQ(RunLinux(), 0);

    EXPECT_FALSE(ui.backend.Stalled());
    EXPECT_TRUE(ui.backend.Boxes().empty()) << text::ToUtf8(BoxTexts().front());
    EXPECT_EQ(Control(IDC_STATUS).text, L"Update complete!");
    const std::vector<uint8_t>& flash = ours->controller.flash.memory;
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    EXPECT_EQ(unreadable->RequestCount(), 0);
}

TEST_F(LinuxRun, NoCameraOnTheMachine) {
    PutImage("camera.src", ImageBytes());
    // Only another driver's node.
    fixture.AddUsbDevice("1-3", CameraDescriptors());
    fixture.AddNode("video0", "1-3", 0, "other");
    kernel.Node("/dev/video0").driver = "other";

    RunLinux();

    ASSERT_EQ(ui.backend.Boxes().size(), 1u);
    EXPECT_EQ(ui.backend.Boxes()[0].text, L"No camera device found");
    EXPECT_EQ(ui.backend.Boxes()[0].caption, L"Error");
    EXPECT_FALSE(MainDialog().everVisible);
    EXPECT_TRUE(kernel.Queries().empty());
}

} // namespace
