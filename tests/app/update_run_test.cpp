#include "support/camera_fixture.h"
#include "updater_fixture.h"

namespace {

using SuccessfulRun = UpdaterRun;

TEST_F(SuccessfulRun, RewritesTheFlashAndReportsDone) {
    PlugCamera();
    const std::vector<uint8_t> image = ImageBytes();
    PutImage("camera.src", image);
    ui.backend.Then(UpdateEnded, [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });

    EXPECT_EQ(Run(), 0);

    EXPECT_FALSE(ui.backend.Stalled());
    EXPECT_TRUE(ui.backend.Boxes().empty());
    EXPECT_TRUE(MainDialog().everVisible);
    EXPECT_EQ(Control(IDC_STATUS).text, L"Update complete!");
    EXPECT_TRUE(Control(IDC_DONE).visible);
    EXPECT_EQ(Control(IDC_DONE).text, L"Done");
    EXPECT_TRUE(Control(IDC_PROGRESS).visible);
    EXPECT_EQ(Control(IDC_PROGRESS).rangeMax, 1000);
    EXPECT_EQ(Control(IDC_PROGRESS).position, 999);
    // The whole image, its last block included.
    const std::vector<uint8_t>& flash = camera->controller.flash.memory;
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
    // The restart is the last request: the worker's second camera search asks nothing and
    // leaves the device object as the start-up search left it.
    EXPECT_EQ(TraceLines(*camera).back(), "S1 73 10 00 00");
    const CXuDevice* device = ObtainXuDevice();
    ASSERT_EQ(device->m_devices.size(), 1u);
    EXPECT_EQ(device->m_devices[0].friendlyName, L"USB Camera");
    EXPECT_EQ(device->m_devices[0].pFilter, device->m_pFilter);
    EXPECT_EQ(device->m_nodeId, 1u);
    EXPECT_EQ(device->m_flashSizeMode, FLASH_SIZE_64K);
}

} // namespace

namespace {

using FailedRun = UpdaterRun;

TEST_F(FailedRun, ShowsTheProcedureWarningThenUpdateFalied) {
    PlugCamera();
    PutImage("camera.src", ImageBytes());
    rt::HoldThreadStarts(true);
    ui.backend.Then([&] {
        // The controller's record is gone by the time the worker identifies it.
        std::fill_n(camera->controller.memory.begin() + 0xDFF8, 8, 0);
        rt::HoldThreadStarts(false);
    });
    ui.backend.Then(UpdateEnded, [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });

    Run();

    ASSERT_EQ(BoxTexts(), std::vector<std::wstring>{L"read ROM version fail"});
    const auto box = ui.backend.Boxes()[0];
    EXPECT_EQ(box.style, MB_TASKMODAL | MB_ICONWARNING | MB_OK);
    EXPECT_EQ(box.ownerId, IDC_PROGRESS);
    EXPECT_EQ(Control(IDC_STATUS).text, L"Update falied");
    EXPECT_TRUE(Control(IDC_PROGRESS).everVisible);
    EXPECT_FALSE(Control(IDC_PROGRESS).visible);
    EXPECT_FALSE(Control(IDC_DONE).everVisible);
}

} // namespace
