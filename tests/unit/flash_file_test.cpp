/*
 * Tests the simulator's flash file helpers: where the default flash file lives on each platform,
 * and whether SaveFlashFile and LoadFlashFile round-trip a byte image. ScopedEnv changes one
 * environment variable for a single case and puts it back on destruction. The FlashFileTest
 * fixture gives each test its own temporary directory, which TearDown deletes. Loads are checked
 * to leave the caller's buffer unchanged whenever the status is not Loaded. Errors go through an
 * optional string pointer that may be null.
 */
#include "sim/flash_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Sets or clears an environment variable for the life of the scope.
class ScopedEnv {
public:
    // The previous value is saved before it is overwritten so that the destructor can restore it;
    // an unset variable leaves m_old empty, and the destructor turns that back into an unset.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        Set(name, value);
    }
    ~ScopedEnv() { Set(m_name, m_old ? m_old->c_str() : nullptr); }
    // A copy would restore the same variable a second time and undo whatever the first restore put
    // back.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // A null value removes the variable on both platforms, which lets the destructor restore the
    // variable's earlier absence.
    static void Set(const char* name, const char* value) {
#ifdef _WIN32
        _putenv_s(name, value ? value : ""); // an empty value removes the variable
#else
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
#endif
    }

    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

class FlashFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeTempDirectory("flash-file-");
        // Stopping here keeps later paths from resolving against an empty directory.
        ASSERT_FALSE(dir.empty());
    }
    // Removes everything the test wrote, including the nested folders that SaveFlashFile creates.
    void TearDown() override { fs::remove_all(dir); }

    void WriteBytes(const fs::path& path, size_t count, char value) {
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the test reads it.
        std::ofstream(path, std::ios::binary) << std::string(count, value);
    }

    fs::path dir;
};

#ifdef _WIN32
TEST(FlashFilePath, LivesInTheLocalApplicationData) {
    {
        // The inner scope restores LOCALAPPDATA before the second check unsets it.
        ScopedEnv local("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local");
        EXPECT_EQ(sim::DefaultFlashFilePath(),
                  fs::path(L"C:\\Users\\u\\AppData\\Local\\camera-updater\\flash.bin"));
    }
    ScopedEnv none("LOCALAPPDATA", nullptr);
    EXPECT_TRUE(sim::DefaultFlashFilePath().empty());
}
#else
TEST(FlashFilePath, FollowsTheStateDirectoryConvention) {
    struct Case {
        const char* state;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/var/state", "/home/u", "/var/state/camera-updater/flash.bin"},
        {nullptr, "/home/u", "/home/u/.local/state/camera-updater/flash.bin"},
        // A relative XDG_STATE_HOME is invalid and must be ignored.
        {"relative/state", "/home/u", "/home/u/.local/state/camera-updater/flash.bin"},
        {"", "/home/u", "/home/u/.local/state/camera-updater/flash.bin"},
        {nullptr, nullptr, ""},
        {nullptr, "relative-home", ""},
    };
    // Both ScopedEnv objects restore their variables at the end of each iteration, HOME first, so
    // no case leaks into the next or into later tests. An absolute XDG_STATE_HOME is used as it
    // is; an unset, empty or relative one falls back to HOME/.local/state; with HOME unset or
    // relative the path is empty.
    for (const Case& c : cases) {
        ScopedEnv state("XDG_STATE_HOME", c.state);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(sim::DefaultFlashFilePath().string(), c.expected)
            << (c.state ? c.state : "(unset)") << " / " << (c.home ? c.home : "(unset)");
    }
}
#endif

TEST_F(FlashFileTest, SavedContentComesBackInANewFolder) {
    // The state and camera-updater folders do not exist yet, so the save must create the parent
    // directories.
    const fs::path path = dir / "state" / "camera-updater" / "flash.bin";
    std::vector<uint8_t> flash(0x10000);
    // i * 7 is truncated to a byte (i = 37 gives 259, stored as 3), so neighbouring bytes differ
    // and a shifted or partial write would not compare equal.
    for (size_t i = 0; i < flash.size(); ++i) flash[i] = static_cast<uint8_t>(i * 7);
    std::string error;
    ASSERT_TRUE(sim::SaveFlashFile(path, flash, &error)) << error;
    EXPECT_EQ(fs::file_size(path), 0x10000u);
    // The path is copied before += so that the check looks at flash.bin.new beside the target; no
    // such file may remain after a successful save.
    EXPECT_FALSE(fs::exists(fs::path(path) += ".new"));

    // The buffer is prefilled with 0xFF so that a load which reads nothing still fails the
    // comparison.
    std::vector<uint8_t> loaded(0x10000, 0xFF);
    EXPECT_EQ(sim::LoadFlashFile(path, loaded, &error), sim::FlashFileStatus::Loaded);
    EXPECT_EQ(loaded, flash);
}

TEST_F(FlashFileTest, SavingAgainReplacesTheWholeFile) {
    const fs::path path = dir / "flash.bin";
    // Both saves pass a null error pointer, which must be accepted.
    ASSERT_TRUE(sim::SaveFlashFile(path, std::vector<uint8_t>(16, 0x11), nullptr));
    ASSERT_TRUE(sim::SaveFlashFile(path, std::vector<uint8_t>(16, 0x22), nullptr));
    std::vector<uint8_t> loaded(16);
    ASSERT_EQ(sim::LoadFlashFile(path, loaded, nullptr), sim::FlashFileStatus::Loaded);
    EXPECT_EQ(loaded, std::vector<uint8_t>(16, 0x22));
}

TEST_F(FlashFileTest, MissingFileLeavesTheFlashAsItIs) {
    std::vector<uint8_t> flash(16, 0x5A);
    std::string error;
    // A missing file is not an error: the status is Missing, the buffer keeps its bytes and no
    // message is written.
    EXPECT_EQ(sim::LoadFlashFile(dir / "none.bin", flash, &error), sim::FlashFileStatus::Missing);
    EXPECT_EQ(flash, std::vector<uint8_t>(16, 0x5A));
    EXPECT_TRUE(error.empty());
}

TEST_F(FlashFileTest, AFileOfAnotherSizeIsRefusedWithoutTouchingTheFlash) {
    // Sizes on both sides of the 16-byte buffer, and an empty file, all fail, so the file size
    // must match exactly.
    for (size_t size : {size_t{0}, size_t{15}, size_t{17}, size_t{32}}) {
        const fs::path path = dir / ("size" + std::to_string(size) + ".bin");
        WriteBytes(path, size, '\0');
        std::vector<uint8_t> flash(16, 0x5A);
        std::string error;
        EXPECT_EQ(sim::LoadFlashFile(path, flash, &error), sim::FlashFileStatus::Failed) << size;
        EXPECT_EQ(flash, std::vector<uint8_t>(16, 0x5A)) << size;
        EXPECT_NE(error.find("16-byte"), std::string::npos) << error;
    }
}

TEST_F(FlashFileTest, UnreadableOrUnwritablePlacesAreReported) {
    // A folder where the file should be cannot be read as a flash.
    fs::create_directories(dir / "flash.bin");
    std::vector<uint8_t> flash(16, 0x5A);
    std::string error;
    EXPECT_EQ(sim::LoadFlashFile(dir / "flash.bin", flash, &error), sim::FlashFileStatus::Failed);
    EXPECT_FALSE(error.empty());

    // A plain file in the way of the folder.
    WriteBytes(dir / "blocker", 1, 'x');
    error.clear();
    // The parent folder cannot be created because a plain file already has its name.
    EXPECT_FALSE(sim::SaveFlashFile(dir / "blocker" / "flash.bin", flash, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
