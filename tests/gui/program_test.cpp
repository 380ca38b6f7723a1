// The program itself, as the demo runs it: a camera whose flash lives in the state directory
// is updated in a real window, and a second run finds nothing to do.
#include "ui_thread.h"
#include "x_tools.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

using namespace gui;
namespace fs = std::filesystem;

std::vector<char> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int GreenPixels(unsigned long xid, const std::string& shot) {
    const std::optional<Image> image = Capture(xid, shot);
    if (!image) return -1;
    return image->Count({0, 0, image->Width(), image->Height()}, [](Rgb p) {
        return p == Rgb{0, 255, 0};
    });
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!DisplayReady()) GTEST_SKIP() << "no X display";
        std::string pattern = (fs::temp_directory_path() / "camera-updater-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        work = root / "work";
        fs::create_directories(work);
        flash = root / "state" / "camera-updater" / "flash.bin";
        environment = {"XDG_STATE_HOME=" + (root / "state").string()};
    }
    void TearDown() override {
        if (!root.empty()) fs::remove_all(root);
    }

    fs::path root, work, flash;
    std::vector<std::string> environment;
};

TEST_F(ProgramTest, ASecondRunAfterTheUpdateFindsNothingToDo) {
    ASSERT_EQ(RunTool({CU_DEMO_IMAGE, (work / "firmware.src").string(), "20211015"}).exitCode, 0);
    const std::vector<char> image = Bytes(work / "firmware.src");
    ASSERT_EQ(image.size(), 0x10000u);

    {
        ChildProcess program;
        ASSERT_TRUE(program.Start({CU_PROGRAM}, work, environment));
        unsigned long xid = 0;
        ASSERT_TRUE(WaitForWindow("Camera Updater", &xid, 30s));
        // A camera fresh from the factory is in the state directory from the start.
        EXPECT_EQ(fs::file_size(flash), 0x10000u);
        int first = 0;
        ASSERT_TRUE(PollUntil([&] { return (first = GreenPixels(xid, "first-run-start")) > 0; }));
        // The update is done once the second status line shows beside the first.
        ASSERT_TRUE(
            PollUntil([&] { return GreenPixels(xid, "first-run-end") >= first * 3 / 2; }, 90s));
        ASSERT_TRUE(PressKeys(xid, "alt+F4"));
        EXPECT_EQ(program.Wait(), 0);
    }
    EXPECT_EQ(Bytes(flash), image);

    ChildProcess again;
    ASSERT_TRUE(again.Start({CU_PROGRAM}, work, environment));
    unsigned long box = 0;
    ASSERT_TRUE(WaitForWindow("Error", &box, 30s));
    Capture(box, "second-run");
    EXPECT_TRUE(VisibleWindows("Camera Updater").empty());
    ASSERT_TRUE(PressKeys(box, "Return"));
    EXPECT_EQ(again.Wait(), 0);
    EXPECT_EQ(Bytes(flash), image);
}

TEST_F(ProgramTest, AFlashFileOfAnotherSizeIsNotTakenForTheCamera) {
    fs::create_directories(flash.parent_path());
    std::ofstream(flash, std::ios::binary) << std::string(100, '\x55');
    const ToolResult run = RunTool({"env", environment[0], CU_PROGRAM}, 30s);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(fs::file_size(flash), 100u);
}

} // namespace
