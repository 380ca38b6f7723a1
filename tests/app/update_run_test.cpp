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
    // The whole image but its last eight bytes.
    const std::vector<uint8_t>& flash = camera->controller.flash.memory;
    EXPECT_TRUE(std::equal(image.begin(), image.end() - 8, flash.begin()));
    EXPECT_EQ(TraceLines(*camera).back(), "S1 73 10 00 00");
}

} // namespace
