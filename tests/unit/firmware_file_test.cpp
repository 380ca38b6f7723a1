#include "link/xu_device.h"
#include "platform/rt/file_faults.h"
#include "platform/ui/headless/headless.h"
#include "support/platform_listing.h"
#include "support/temp_dir.h"
#include "update/firmware_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::string Valid(size_t size = 16) {
    std::string bytes = "QX7D7021";
    for (size_t i = bytes.size(); i < size; ++i) bytes += static_cast<char>(i * 13);
    return bytes;
}

struct SearchCase {
    const char* name;
    std::vector<std::pair<std::wstring, std::string>> files; // written in this order
    std::vector<std::wstring> dirs;
    std::wstring found; // empty: nothing found
};

class FirmwareSearchTable : public ::testing::TestWithParam<SearchCase> {};

TEST_P(FirmwareSearchTable, FindsTheImage) {
    const SearchCase& c = GetParam();
    TempDir dir;
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    for (const auto& name : c.dirs) dir.MakeDir(name);
    std::wstring path = L"untouched";
    EXPECT_EQ(FindFirmwareFile(&path, dir.Path()), c.found.empty() ? 0 : 1);
    EXPECT_EQ(path, c.found.empty() ? L"untouched" : dir.PathOf(c.found));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirmwareSearchTable,
    ::testing::Values(
        SearchCase{"Empty", {}, {}, L""},
        SearchCase{"UpperExtension", {{L"fw.SRC", Valid()}}, {}, L"fw.SRC"},
        SearchCase{"LowerExtension", {{L"fw.src", Valid()}}, {}, L"fw.src"},
        SearchCase{"OnlyDotAndExtension", {{L".src", Valid()}}, {}, L".src"},
        SearchCase{"TwoDots", {{L"a.b.src", Valid()}}, {}, L"a.b.src"},
        SearchCase{"MixedCaseAndOtherNames",
                   {{L"fw.Src", Valid()},
                    {L"fw.sRc", Valid()},
                    {L"fw.src.bak", Valid()},
                    {L"fw", Valid()},
                    {L"src", Valid()}},
                   {},
                   L""},
        SearchCase{"DirectoryWithImageName", {}, {L"fw.src"}, L""},
        SearchCase{"MagicWithoutSignatureThenNext",
                   {{L"a.src", "QX7D0000rest"}, {L"b.src", Valid()}},
                   {},
                   L"b.src"},
        SearchCase{"ShortCandidatePassedOver",
                   {{L"a.src", "QX7D702"}, {L"b.SRC", Valid(8)}},
                   {},
                   L"b.SRC"},
        SearchCase{"TextModeChangesNothing", {{L"x.src", "QX7D7021\r\n\x1A"}}, {}, L"x.src"}),
    [](const auto& info) { return std::string(info.param.name); });

// Of several images the first in the listing is found: on Linux the first by name, on Windows
// the first in the platform's own order (on NTFS by name without regard to case: "a.src" before
// "B.src").
TEST(FirmwareSearch, FirstImageInTheListingOrder) {
    TempDir dir;
    for (const wchar_t* name : {L"z.src", L"B.src", L"m.src", L"a.src", L"C.SRC", L"y.src"})
        dir.Write(name, Valid());
#ifdef _WIN32
    std::wstring first;
    for (const std::wstring& name : PlatformListing(dir.PathOf(L"*")))
        if (first.empty() && name != L"." && name != L"..") first = name;
#else
    const std::wstring first = L"B.src";
#endif
    std::wstring path;
    EXPECT_EQ(FindFirmwareFile(&path, dir.Path()), 1);
    EXPECT_EQ(path, dir.PathOf(first));
}

#ifdef _WIN32
// Files that carry a device's name (made through "\\?\" paths, as only those can make them) are
// passed over unopened: opened by that name they would be the device ("NUL.src" the null device,
// "COM1.src" a serial port).
TEST(FirmwareSearch, ImageWithADeviceNameIsNeverOpened) {
    TempDir dir;
    for (const wchar_t* name :
         {L"NUL.src", L"con.src", L"Com1.src", L"aux .src", L"lpt\u00B9.src"}) {
        SCOPED_TRACE(testing::Message() << "name " << text::ToUtf8(name));
        const std::wstring path = dir.PathOf(name);
        const std::string image = Valid();
        std::ofstream(std::filesystem::path(L"\\\\?\\" + path), std::ios::binary)
            .write(image.data(), static_cast<std::streamsize>(image.size()));
        ASSERT_TRUE(std::filesystem::is_regular_file(L"\\\\?\\" + path));
        rt::FilePtr file;
        EXPECT_NE(rt::OpenFile(&file, path, L"r"), 0);
        EXPECT_FALSE(file);
        std::wstring found;
        EXPECT_EQ(FindFirmwareFile(&found, dir.Path()), 0);
        std::filesystem::remove(L"\\\\?\\" + path);
    }
    // A name that only starts like one is an ordinary file.
    dir.Write(L"console.src", Valid());
    std::wstring found;
    EXPECT_EQ(FindFirmwareFile(&found, dir.Path()), 1);
    EXPECT_EQ(found, dir.PathOf(L"console.src"));
}
#endif

TEST(FirmwareSearch, UnopenableCandidateIsPassedOver) {
#ifdef _WIN32
    GTEST_SKIP() << "a dangling link needs the right to make symbolic links on Windows";
#endif
    TempDir dir;
    std::error_code ec;
    std::filesystem::create_symlink(TempDir::NativeOf(dir.PathOf(L"nowhere")),
                                    TempDir::NativeOf(dir.PathOf(L"a.src")), ec);
    ASSERT_FALSE(ec) << ec.message();
    dir.Write(L"b.src", Valid());
    std::wstring path;
    EXPECT_EQ(FindFirmwareFile(&path, dir.Path()), 1);
    EXPECT_EQ(path, dir.PathOf(L"b.src"));
}

#ifndef _WIN32
// FIFOs and names that are bytes are Linux's.

// A FIFO, or a link to one, holding the signature (and a writer, so a blocking open would not
// wait) is no file: it is passed over, and the image after it is found.
TEST(FirmwareSearch, SpecialFilesArePassedOverWithoutWaiting) {
    TempDir dir;
    const std::string base = text::ToUtf8(dir.Path());
    const std::string fifo = base + "/a.src";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int held = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    const std::string signatures = Valid(10) + Valid(10);
    ASSERT_EQ(write(held, signatures.data(), signatures.size()),
              static_cast<ssize_t>(signatures.size()));
    ASSERT_EQ(symlink(fifo.c_str(), (base + "/b.src").c_str()), 0);
    dir.Write(L"c.src", Valid());
    std::wstring path;
    EXPECT_EQ(FindFirmwareFile(&path, dir.Path()), 1);
    EXPECT_EQ(path, dir.Path() + L"/c.src");
    close(held);
}

// Closes a descriptor at the end of a test.
struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    const int fd;
};

// A candidate that links to a device is passed over, by the search and by the load, without
// the device ever being opened: opening some devices acts on them. The watch sees an open of
// the device's node through any name. (/dev/full: a device that hardly anything else opens.)
TEST(FirmwareSearch, DeviceBehindAnImageNameIsNeverOpened) {
    TempDir dir;
    const Descriptor watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_GE(watch.fd, 0);
    if (inotify_add_watch(watch.fd, "/dev/full", IN_OPEN) < 0) GTEST_SKIP() << "no /dev/full";
    const std::string link = text::ToUtf8(dir.PathOf(L"a.src"));
    ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
    dir.Write(L"b.src", Valid());

    std::wstring path;
    EXPECT_EQ(FindFirmwareFile(&path, dir.Path()), 1);
    EXPECT_EQ(path, dir.PathOf(L"b.src"));
    CFile file;
    EXPECT_FALSE(file.Open(dir.PathOf(L"a.src").c_str(), CFile::modeRead));

    char events[4096];
    EXPECT_LT(read(watch.fd, events, sizeof events), 0) << "the device was opened";
}

// The image's name swapped back and forth between the image and a link to the device while it
// is opened over and over: whichever the open meets, the device itself is never opened.
TEST(FirmwareSearch, DeviceSwappedInUnderTheNameIsNeverOpened) {
    TempDir dir;
    const Descriptor watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_GE(watch.fd, 0);
    if (inotify_add_watch(watch.fd, "/dev/full", IN_OPEN) < 0) GTEST_SKIP() << "no /dev/full";
    const std::string image = text::ToUtf8(dir.Write(L"image", Valid()));
    const std::string name = text::ToUtf8(dir.PathOf(L"fw.src"));
    const std::string fresh = text::ToUtf8(dir.PathOf(L"fresh"));
    ASSERT_EQ(link(image.c_str(), name.c_str()), 0);

    // The name is always there: a new entry is made aside and renamed over it, by turns a second
    // name of the image (a regular file) and a link to the device.
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        for (bool device = true; !done; device = !device) {
            const int made =
                device ? symlink("/dev/full", fresh.c_str()) : link(image.c_str(), fresh.c_str());
            if (made != 0 || rename(fresh.c_str(), name.c_str()) != 0) return;
        }
    });
    // Read after each open: the queue merges an event into an unread one just like it.
    const auto deviceOpened = [&] {
        bool seen = false;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = read(watch.fd, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                seen = seen || (event->mask & (IN_OPEN | IN_Q_OVERFLOW));
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return seen;
    };
    int opened = 0, refused = 0, deviceOpens = 0;
    for (int i = 0; i < 20000; ++i) {
        rt::FilePtr file;
        ++(rt::OpenFile(&file, dir.PathOf(L"fw.src"), L"r") == 0 ? opened : refused);
        deviceOpens += deviceOpened() ? 1 : 0;
    }
    done = true;
    swapper.join();

    EXPECT_EQ(deviceOpens, 0) << "the device was opened";
    // The race ran: the open met the image as well as the link.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

// A Linux name is bytes: one that is no UTF-8 is found and opens again by the path found.
TEST(FirmwareSearch, NameThatIsNoUtf8IsFoundAndLoads) {
    TempDir dir;
    const std::string name = "\xFF\xC3(\xE9t\xE9.src";
    const std::string path = text::ToUtf8(dir.Path()) + "/" + name;
    std::ofstream(path, std::ios::binary) << Valid(65536);
    std::wstring found;
    ASSERT_EQ(FindFirmwareFile(&found, dir.Path()), 1);
    EXPECT_EQ(text::ToNativeName(found), path);
    ui::headless::ScopedHeadless ui;
    CXuDevice device;
    device.m_flashSizeMode = FLASH_SIZE_64K;
    EXPECT_EQ(device.LoadFirmwareFile(found), 1);
}
#endif

// "Every entry is examined" through a listing whose first entry is the image: the Linux
// listing always starts with ".", so only a fake one shows it.
struct ListingCase {
    const char* name;
    std::vector<rt::FindData> entries;
    std::wstring found; // empty: nothing found
};

class FirmwareSearchListing : public ::testing::TestWithParam<ListingCase> {
protected:
    void TearDown() override { rt::ListEntriesForTests({}); }
};

TEST_P(FirmwareSearchListing, ExaminesEveryEntryTheFirstToo) {
    const ListingCase& c = GetParam();
    TempDir dir;
    dir.Write(L"fw.src", Valid());
    dir.Write(L"other.src", Valid());
    dir.Write(L"plain.src", "not an image");
    rt::ListEntriesForTests(c.entries);
    std::wstring path = L"untouched";
    EXPECT_EQ(FindFirmwareFile(&path, dir.Path()), c.found.empty() ? 0 : 1);
    EXPECT_EQ(path, c.found.empty() ? L"untouched" : dir.PathOf(c.found));
}

const rt::FindData kDot{rt::A_SUBDIR, 0, L"."};
const rt::FindData kImage{0, 16, L"fw.src"};

INSTANTIATE_TEST_SUITE_P(
    Table, FirmwareSearchListing,
    ::testing::Values(ListingCase{"ImageFirst", {kImage, kDot, {0, 16, L"other.src"}}, L"fw.src"},
                      ListingCase{"ImageAlone", {kImage}, L"fw.src"},
                      ListingCase{"ImageLast", {{0, 12, L"plain.src"}, kDot, kImage}, L"fw.src"},
                      ListingCase{"ImageListedAsDirectory", {{rt::A_SUBDIR, 16, L"fw.src"}}, L""}),
    [](const auto& info) { return std::string(info.param.name); });

// Goes into a directory and back out at the end of a test.
class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const std::filesystem::path& to)
        : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(to);
    }
    ~ScopedCurrentDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(m_old, ignored);
    }
    ScopedCurrentDirectory(const ScopedCurrentDirectory&) = delete;
    ScopedCurrentDirectory& operator=(const ScopedCurrentDirectory&) = delete;

private:
    std::filesystem::path m_old;
};

// No directory (one that could not be read) is searched nowhere, not in the root: there a
// listed name that leads from the root to an image would be found.
TEST(FirmwareSearch, EmptyDirectoryIsNotTheRoot) {
    TempDir dir;
    dir.Write(L"fw.src", Valid());
    // On Windows a root without a drive is the current drive's.
    const ScopedCurrentDirectory inDir(TempDir::NativeOf(dir.Path()));
    const std::filesystem::path fromRoot = TempDir::NativeOf(dir.PathOf(L"fw.src")).relative_path();
    rt::ListEntriesForTests({{0, 16, WidePath(fromRoot)}});
    std::wstring path = L"untouched";
    EXPECT_EQ(FindFirmwareFile(&path, L""), 0);
    rt::ListEntriesForTests({});
    EXPECT_EQ(path, L"untouched");
}

TEST(FirmwareSearch, PathIsDirectorySeparatorAndName) {
    TempDir dir;
    const std::wstring sub = dir.MakeDir(L"d.src");
    const wchar_t separator = rt::kPathSeparator;
    // A file without a dot in a directory whose name has one is no candidate.
    std::ofstream(TempDir::NativeOf(sub + separator + L"src")) << Valid();
    std::wstring path = L"untouched";
    EXPECT_EQ(FindFirmwareFile(&path, sub), 0);
    EXPECT_EQ(path, L"untouched");

    std::ofstream(TempDir::NativeOf(sub + separator + L"fw.src")) << Valid();
    const std::wstring found = sub + separator + separator + L"fw.src";
    EXPECT_EQ(FindFirmwareFile(&path, sub + separator), 1);
    EXPECT_EQ(path, found);
    EXPECT_EQ(FindFirmwareFile(&path, dir.PathOf(L"missing")), 0);
    EXPECT_EQ(path, found);
}

// Loading: sizes against the flash-size mode, the first bytes, and the held image.
struct LoadCase {
    const char* name;
    int32_t mode;
    size_t length;
    std::string head;     // replaces the file's first bytes
    std::wstring message; // empty: none
    int result;
};

class FirmwareLoad : public ::testing::Test {
protected:
    void HoldPreviousImage() {
        device.m_pFirmware.reset(new uint8_t[4]{1, 2, 3, 4});
        device.m_firmwareSize = 4;
        device.m_bFirmwareLoaded = TRUE;
    }
    void ExpectPreviousImage() {
        ASSERT_TRUE(device.m_pFirmware);
        EXPECT_EQ(device.m_firmwareSize, 4);
        EXPECT_EQ(device.m_bFirmwareLoaded, TRUE);
        EXPECT_EQ(device.m_pFirmware[3], 4);
    }
    std::vector<std::wstring> BoxTexts() {
        std::vector<std::wstring> texts;
        for (const auto& box : ui.backend.Boxes()) texts.push_back(box.text);
        return texts;
    }
    TempDir dir;
    ui::headless::ScopedHeadless ui;
    CXuDevice device;
};

class FirmwareLoadTable : public FirmwareLoad, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(FirmwareLoadTable, ChecksSizeAndMagic) {
    const LoadCase& c = GetParam();
    std::string bytes = Valid(c.length);
    bytes.replace(0, c.head.size(), c.head);
    const std::wstring path = dir.Write(L"fw.src", bytes);
    device.m_flashSizeMode = c.mode;
    HoldPreviousImage();

    EXPECT_EQ(device.LoadFirmwareFile(path), c.result);
    EXPECT_EQ(BoxTexts(), c.message.empty() ? std::vector<std::wstring>{}
                                            : std::vector<std::wstring>{c.message});
    if (c.result) {
        ASSERT_EQ(device.m_firmwareSize, static_cast<int32_t>(c.length));
        EXPECT_EQ(device.m_bFirmwareLoaded, TRUE);
        EXPECT_EQ(std::memcmp(device.m_pFirmware.get(), bytes.data(), c.length), 0);
    } else {
        ExpectPreviousImage();
    }
}

const std::wstring k64 = L"No 64k size fireware\uFF01";
const std::wstring k128 = L"No 128k size fireware\uFF01";
const std::wstring kNotRom = L"It isn't Morva Rom File!";

INSTANTIATE_TEST_SUITE_P(
    Table, FirmwareLoadTable,
    ::testing::Values(LoadCase{"Exact64K", FLASH_SIZE_64K, 65536, "", L"", 1},
                      LoadCase{"Exact128K", FLASH_SIZE_128K, 131072, "", L"", 1},
                      LoadCase{"OneByteShort", FLASH_SIZE_64K, 65535, "", k64, 0},
                      LoadCase{"OneByteOver", FLASH_SIZE_64K, 65537, "", k64, 0},
                      LoadCase{"NamesTheSizeTheCameraNeeds64", FLASH_SIZE_64K, 131072, "", k64, 0},
                      LoadCase{"NamesTheSizeTheCameraNeeds128", FLASH_SIZE_128K, 65536, "", k128,
                               0},
                      LoadCase{"NoCameraYet", FLASH_SIZE_UNKNOWN, 65536, "", L"", 0},
                      LoadCase{"Erased", FLASH_SIZE_64K, 65536, "\xFF\xFF", kNotRom, 0},
                      LoadCase{"ErasedFirstByteOnly", FLASH_SIZE_64K, 65536, "\xFF", kNotRom, 0},
                      LoadCase{"Magic0", FLASH_SIZE_64K, 65536, "R", kNotRom, 0},
                      LoadCase{"Magic1", FLASH_SIZE_64K, 65536, "QY", kNotRom, 0},
                      LoadCase{"Magic2", FLASH_SIZE_64K, 65536, "QX8", kNotRom, 0},
                      LoadCase{"Magic3", FLASH_SIZE_128K, 131072, "QX7E", kNotRom, 0},
                      LoadCase{"OnlyFourBytesTested", FLASH_SIZE_64K, 65536, "QX7DXXXX", L"", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirmwareLoad, MissingFileFailsWithoutMessage) {
    device.m_flashSizeMode = FLASH_SIZE_64K;
    HoldPreviousImage();
    EXPECT_EQ(device.LoadFirmwareFile(dir.PathOf(L"none.src")), 0);
    EXPECT_TRUE(BoxTexts().empty());
    ExpectPreviousImage();
}

TEST_F(FirmwareLoad, ShortReadFailsWithoutMessageAndKeepsTheImage) {
    const std::wstring path = dir.Write(L"fw.src", Valid(65536));
    device.m_flashSizeMode = FLASH_SIZE_64K;
    HoldPreviousImage();
    rt::LimitFileReadsForTests(65536 - 8);
    EXPECT_EQ(device.LoadFirmwareFile(path), 0);
    rt::LimitFileReadsForTests(-1);
    EXPECT_TRUE(BoxTexts().empty());
    ExpectPreviousImage();
}

TEST_F(FirmwareLoad, BoxIsTheFrameworkBoxWithOk) {
    device.m_flashSizeMode = FLASH_SIZE_128K;
    EXPECT_EQ(device.LoadFirmwareFile(dir.Write(L"fw.src", Valid(100))), 0);
    auto boxes = ui.backend.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, ui::ApplicationName());
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace
