// The program for real cameras on a machine without one: the start-up check's box, and the
// program ends once it is closed.
#include "ui_thread.h"
#include "x_tools.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifdef CU_REAL_PROGRAM
namespace {

using namespace gui;
namespace fs = std::filesystem;

bool MachineHasVideoNodes() {
    std::error_code error;
    return fs::directory_iterator("/sys/class/video4linux", error) != fs::directory_iterator();
}

TEST(RealCameraProgram, WithoutACameraSaysSoAndEnds) {
    if (!DisplayReady()) GTEST_SKIP() << "no X display";
    if (MachineHasVideoNodes()) GTEST_SKIP() << "this machine has video devices";
    const fs::path work = fs::temp_directory_path();
    ChildProcess program;
    ASSERT_TRUE(program.Start({CU_REAL_PROGRAM}, work, {}));
    unsigned long box = 0;
    ASSERT_TRUE(WaitForWindow("Error", &box, 30s));
    Capture(box, "real-program-no-camera");
    EXPECT_TRUE(VisibleWindows("Camera Updater").empty());
    ASSERT_TRUE(PressKeys(box, "Return"));
    EXPECT_EQ(program.Wait(), 0);
}

} // namespace
#endif
