/*
 * Runs the program's start-up checks end to end on the headless dialog framework and a simulated
 * camera. The parameterized StartupFailure suite builds one failing condition per case (no device,
 * another chip id, a version other than the exact one, no image or a bad image), runs the program
 * and compares the boxes shown, in order, with the case's list. It also checks that the dialog was
 * made but never shown, and that the notification registration and About menu entry exist on every
 * failing path. Passing cases use StartupPasses, which holds the worker back and closes the dialog
 * from the script, so only the state at start is seen.
 */
#include "app/updater_dlg.h"
#include "platform/rt/file_faults.h"
#include "platform/ui/gdi.h"
#include "platform/utf8.h"
#include "updater_fixture.h"

namespace {

using ui::headless::BoxRecord;

// Each value names one way start-up can fail; the switch and the image branches in the test turn
// it into camera options and files in the run's directory.
enum class Setup {
    NoVideoDevice,
    OtherController,
    NewerVersion,
    OlderVersion,
    ShortVersion,
    VersionWithBlank,
    VersionAfterLetter,
    EmptyVersion,
    NoImage,
    ImageOnlyInSubfolder,
    ImageTooBig,
    ImageCutShort,
};

// name becomes the test-name suffix, boxes is the expected (text, caption) sequence, and fontSet
// is true in the table only for the image failures, so the fonts are set after the camera and
// version checks pass.
struct FailureCase {
    const char* name;
    Setup setup;
    std::vector<std::pair<std::wstring, std::wstring>> boxes; // text, caption
    bool fontSet;
};

class StartupFailure : public UpdaterRun, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailure, ShowsItsBoxesAndEndsWithoutShowingTheDialog) {
    const FailureCase& c = GetParam();
    sim::FactoryOptions camera;
    // Only the version and chip-id setups change the options; every other case uses the defaults,
    // which pass both checks.
    switch (c.setup) {
    case Setup::NewerVersion:
        camera.version = "20210101";
        break;
    case Setup::OlderVersion:
        // The gate accepts only "20200907", so a version one day older fails exactly as a newer
        // one does.
        camera.version = "20200906";
        break;
    case Setup::ShortVersion:
        camera.version = "2020090";
        break;
    case Setup::VersionWithBlank:
        camera.version = "20200907 ";
        break;
    case Setup::VersionAfterLetter:
        camera.version = "V20200907";
        break;
    case Setup::EmptyVersion:
        camera.version = "";
        break;
    case Setup::OtherController:
        camera.chipId = 0x17;
        break;
    default:
        break;
    }
    // NoVideoDevice leaves the device list empty; every other case plugs one camera.
    if (c.setup != Setup::NoVideoDevice) PlugCamera(camera);
    if (c.setup == Setup::ImageOnlyInSubfolder) {
        // The image sits in bin/ below the current directory, so a search limited to the current
        // directory does not see it.
        std::filesystem::create_directory("bin");
        PutImage("bin/camera.src", ImageBytes());
    } else if (c.setup == Setup::ImageTooBig) {
        // A 128 KiB image gets the size box and then the load-failure box.
        PutImage("camera.src", ImageBytes(2 * kImageSize));
    } else if (c.setup == Setup::ImageCutShort) {
        // A read that comes short fails the load without a box of its own.
        PutImage("camera.src", ImageBytes());
        // The file has the right size, but each read is capped 8 bytes short of 64 KiB; the cap is
        // lifted right after Run so later tests read whole files.
        rt::LimitFileReadsForTests(kImageSize - 8);
    } else if (c.setup != Setup::NoImage) {
        PutImage("camera.src", ImageBytes());
    }

    // Every failing path still ends with exit code 0.
    EXPECT_EQ(Run(), 0);
    rt::LimitFileReadsForTests(-1);

    std::vector<std::pair<std::wstring, std::wstring>> shown;
    // Text and caption are compared together because captions differ only in case, "Error" against
    // "ERROR".
    for (const BoxRecord& box : ui.backend.Boxes()) shown.emplace_back(box.text, box.caption);
    EXPECT_EQ(shown, c.boxes);
    // Every case expects at least one box, so the last one is the box the run ends on.
    const BoxRecord last = ui.backend.Boxes().back();
    EXPECT_EQ(last.style, MB_OK);
    EXPECT_EQ(last.ownerDialog, static_cast<UINT>(IDD_UPDATER_DIALOG));
    // Exactly one dialog is created, and it is never made visible.
    EXPECT_EQ(ui.backend.DialogsMade(), std::vector<UINT>{IDD_UPDATER_DIALOG});
    EXPECT_FALSE(MainDialog().everVisible);
    // The status text stays empty because "Applying update..." is only set once every check has
    // passed.
    EXPECT_EQ(Control(IDC_STATUS).text, L"");
    EXPECT_EQ(Control(IDC_STATUS).fontFace, c.fontSet ? L"Times New Roman" : L"");
    EXPECT_EQ(Control(IDC_DONE).fontFace, c.fontSet ? L"Times New Roman" : L"");
    // Set up before any check, so there on every path.
    EXPECT_EQ(notify::Registrations().size(), 1u);
    // At least two entries with About last shows the entry is added before any check can fail.
    const auto menu = MainDialog().systemMenu;
    ASSERT_GE(menu.size(), 2u);
    EXPECT_EQ(menu.back().id, static_cast<uintptr_t>(IDM_ABOUTBOX));
    EXPECT_EQ(rt::RunningThreadCount(), 0);
    EXPECT_FALSE(ui.backend.Stalled());
}

const std::pair<std::wstring, std::wstring> kNoCamera{L"No camera device found", L"Error"};
const std::pair<std::wstring, std::wstring> kNoNeed{L"No need to upgrade", L"Error"};
const std::pair<std::wstring, std::wstring> kNoImage{L"No firmware found", L"ERROR"};

// The lambda turns each case's name into its test's suffix, e.g. .../ImageCutShort.
INSTANTIATE_TEST_SUITE_P(
    Checks, StartupFailure,
    ::testing::Values(
        FailureCase{"NoVideoDevice", Setup::NoVideoDevice, {kNoCamera}, false},
        FailureCase{"OtherController", Setup::OtherController, {kNoCamera}, false},
        FailureCase{"NewerVersion", Setup::NewerVersion, {kNoNeed}, false},
        FailureCase{"OlderVersion", Setup::OlderVersion, {kNoNeed}, false},
        FailureCase{"SevenDigits", Setup::ShortVersion, {kNoNeed}, false},
        FailureCase{"TrailingBlank", Setup::VersionWithBlank, {kNoNeed}, false},
        FailureCase{"LeadingLetter", Setup::VersionAfterLetter, {kNoNeed}, false},
        FailureCase{"EmptyVersion", Setup::EmptyVersion, {kNoNeed}, false},
        FailureCase{"NoImage", Setup::NoImage, {kNoImage}, true},
        FailureCase{"ImageNotInCurrentDirectory", Setup::ImageOnlyInSubfolder, {kNoImage}, true},
        FailureCase{
            "ImageOfWrongSize",
            Setup::ImageTooBig,
            {{L"No 64k size fireware！", L"CameraUpdater"}, {L"Failed to load fireware", L"ERROR"}},
            true},
        FailureCase{
            "ImageCutShort", Setup::ImageCutShort, {{L"Failed to load fireware", L"ERROR"}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Even a run that fails at its first check initialises the framework exactly once, and leaves no
// shell manager, main window or font alive.
TEST_F(UpdaterRun, StartupPreparesTheFrameworkOnce) {
    Run(); // no camera: the dialog ends at its first check

    const ui::StartupRecord s = ui::Startup();
    EXPECT_EQ(s.commonControlsCalls, 1);
    // 8 is the size of INITCOMMONCONTROLSEX, two DWORDs.
    EXPECT_EQ(s.commonControlsSize, 8u);
    EXPECT_EQ(s.commonControlsClasses, ICC_WIN95_CLASSES);
    EXPECT_EQ(s.controlContainerCalls, 1);
    EXPECT_EQ(s.shellManagersMade, 1);
    EXPECT_EQ(s.shellManagersAlive, 0);
    EXPECT_EQ(s.visualManager, "CMFCVisualManagerWindows");
    EXPECT_EQ(s.registryKey, L"应用程序向导生成的本地应用程序");
    EXPECT_EQ(s.restartRegistrations, 1);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(ui::LiveFontCount(), 0);
}

// Runs the start-up checks and ends the run before the worker does anything.
class StartupPasses : public UpdaterRun {
protected:
    // HoldThreadStarts keeps the worker from starting, and the script's only step records the
    // status and clicks the close box, so Run returns with nothing beyond start-up done.
    void RunToStart() {
        rt::HoldThreadStarts(true);
        ui.backend.Then([this] {
            statusAtStart = Control(IDC_STATUS).text;
            ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG);
        });
        Run();
    }
    std::wstring statusAtStart;
};

TEST_F(StartupPasses, WithTheVersionAndAnImageTheDialogShowsTheUpdateStarting) {
    PlugCamera();
    PutImage("camera.src", ImageBytes());
    RunToStart();

    EXPECT_TRUE(ui.backend.Boxes().empty());
    EXPECT_TRUE(MainDialog().everVisible);
    EXPECT_EQ(statusAtStart, L"Applying update...");
    EXPECT_EQ(Control(IDC_STATUS).fontFace, L"Times New Roman");
    EXPECT_EQ(Control(IDC_STATUS).fontPointTenths, 130);
    EXPECT_FALSE(Control(IDC_PROGRESS).everVisible);
    EXPECT_FALSE(Control(IDC_DONE).everVisible);
    EXPECT_NE(MainDialog().bigIcon, nullptr);
    EXPECT_EQ(MainDialog().smallIcon, MainDialog().bigIcon);
    // The About entry, once, after the system's own.
    const auto menu = MainDialog().systemMenu;
    // Three system entries, then the separator, then About, for five in all.
    ASSERT_EQ(menu.size(), 5u);
    EXPECT_EQ(menu[3].flags, MF_SEPARATOR);
    EXPECT_EQ(menu[4].flags, MF_STRING);
    EXPECT_EQ(menu[4].text, L"About Vaneo Camera Updater(&A)...");
}

// Without an About text (string 101 empty or missing) the system menu gets neither the entry
// nor its separator.
class WithoutAboutText : public StartupPasses, public ::testing::WithParamInterface<bool> {};

// Copies the real string tables without IDS_ABOUTBOX, and with the parameter true adds it back as
// an empty string. The real module is put back before the assertions, since the local copy dies
// when the test returns.
TEST_P(WithoutAboutText, LeavesTheSystemMenuAsItIs) {
    const ui::ResourceModule& real = res::Module();
    std::vector<std::vector<ui::StringEntry>> entries(real.strings.size());
    std::vector<ui::StringTable> tables;
    for (size_t t = 0; t < real.strings.size(); ++t) {
        for (const ui::StringEntry& e : real.strings[t].strings)
            if (e.id != IDS_ABOUTBOX) entries[t].push_back(e);
        if (GetParam()) entries[t].push_back({IDS_ABOUTBOX, L""});
        tables.push_back({real.strings[t].language, entries[t]});
    }
    const ui::ResourceModule module{real.dialogs, tables, real.icons};
    ui::SetResourceModule(&module);
    PlugCamera();
    PutImage("camera.src", ImageBytes());
    RunToStart();
    ui::SetResourceModule(&res::Module());

    EXPECT_TRUE(ui.backend.Boxes().empty());
    const auto menu = MainDialog().systemMenu;
    // The system's own three entries, with no separator or entry after them.
    EXPECT_EQ(menu.size(), 3u);
    for (const auto& item : menu) EXPECT_NE(item.id, static_cast<uintptr_t>(IDM_ABOUTBOX));
}

INSTANTIATE_TEST_SUITE_P(String101, WithoutAboutText, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Empty" : "Missing"; });

TEST_F(StartupPasses, TheVersionTextEndsAtItsFirstZero) {
    // Eleven bytes: "20200907", a zero, then "ab"; only the text before the zero is compared, and
    // it passes.
    PlugCamera({.version = std::string("20200907\0ab", 11)});
    PutImage("camera.src", ImageBytes());
    RunToStart();

    EXPECT_TRUE(ui.backend.Boxes().empty());
    EXPECT_EQ(statusAtStart, L"Applying update...");
}

#ifndef _WIN32
// A Linux current directory has no length limit: one far longer than 260 characters is read
// whole, and the image in it found.
TEST_F(StartupPasses, ImageInADeepCurrentDirectoryIsFound) {
    PlugCamera();
    std::filesystem::path deep = std::filesystem::current_path();
    // Five levels of 100 characters add more than 500 characters, well past 260.
    for (char level : {'a', 'b', 'c', 'd', 'e'}) deep /= std::string(100, level);
    std::filesystem::create_directories(deep);
    std::filesystem::current_path(deep);
    const std::vector<uint8_t> image = ImageBytes();
    std::ofstream(deep / "camera.src", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    RunToStart();

    EXPECT_TRUE(ui.backend.Boxes().empty());
    EXPECT_EQ(statusAtStart, L"Applying update...");
}

// A current directory that cannot be read (removed while the program is in it) is searched
// nowhere. The listing names an image by its path from the root, so a search that fell back to
// the root would find it.
TEST_F(UpdaterRun, UnreadableCurrentDirectoryFindsNoImage) {
    PlugCamera();
    PutImage("camera.src", ImageBytes());
    const std::filesystem::path image = std::filesystem::current_path() / "camera.src";
    std::filesystem::create_directory("gone");
    std::filesystem::current_path("gone");
    // Removing the directory the process stands in leaves a current directory that cannot be read.
    std::filesystem::remove(std::filesystem::current_path());
    // The listing stub offers the image under its root-relative path; the stub is cleared again
    // after Run.
    rt::ListEntriesForTests({{0, kImageSize, text::FromUtf8(image.relative_path().string())}});

    EXPECT_EQ(Run(), 0);
    rt::ListEntriesForTests({});

    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"No firmware found"});
    EXPECT_FALSE(MainDialog().everVisible);
}
#endif

// Only the exact eight characters pass: a blank on either side, a leading zero, a missing digit,
// an extra non-ASCII character or the empty string all fail.
TEST(VersionGate, PassesOnlyTheExactVersion) {
    EXPECT_TRUE(PassesVersionGate(L"20200907"));
    for (const wchar_t* other : {L"", L"20200908", L"2020090", L"20200907 ", L" 20200907",
                                 L"020200907", L"20200907\x00E9"})
        EXPECT_FALSE(PassesVersionGate(other)) << other;
}

} // namespace
