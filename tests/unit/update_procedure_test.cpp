/*
 * Tests the firmware update procedure against simulated factory cameras, using a virtual clock and
 * the headless UI. Update binds a device to a camera and holds an image in the device's buffer.
 * The first 1000 ms sleep marks the pause after the erase, and the number of requests made by then
 * is stored. Trace helpers classify the flash requests after that point into blank-check reads,
 * program writes and verify reads. Failure tables locate a request by a dry run on a twin camera,
 * replay with that request failing, and compare the result, the boxes and the last trace line.
 */
#include "link/chip_table.h"
#include "link/xu_device.h"
#include "platform/devenum/sim/devices.h"
#include "platform/ui/headless/headless.h"
#include "sim/factory_camera.h"
#include "support/camera_fixture.h"
#include "support/temp_dir.h"
#include "update/camera_discovery.h"
#include "update/firmware_file.h"
#include "update/warning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Ids of the status and progress controls; events and box owners are checked against them.
constexpr int IDC_STATUS = 1001;
constexpr int IDC_PROGRESS = 1008;

// A fill pattern with a fixed header; for example, bytes 0x2000 to 0x2007 come out as 17 36 55 74
// 93 B2 D1 F0, the data expected in the WriteRefused case.
std::vector<uint8_t> Image(int32_t size) {
    std::vector<uint8_t> image(static_cast<size_t>(size));
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>((i * 31 + (i >> 9) + 7) & 0xFF);
    std::copy_n("QX7D7021", 8, image.begin());
    // The last block differs from the erased value, so a flash without it shows.
    std::fill(image.end() - 8, image.end(), 0x5A);
    return image;
}

// One eight-byte flash request of the trace.
struct FlashRequest {
    bool write = false;
    uint32_t offset = 0; // bank bit included
    int index = 0;       // request index in the trace
};

// Keeps set requests with selector 3 that send 11 bytes. Bit 7 of byte 2 clear marks a write, and
// bit 4 adds the bank 0x10000 to the little-endian offset in bytes 0 and 1, so "S3 00 04 18" is a
// write at 0x10400.
std::vector<FlashRequest> FlashRequests(const sim::Camera& camera) {
    std::vector<FlashRequest> out;
    const std::vector<sim::Request> trace = camera.Trace();
    for (size_t i = 0; i < trace.size(); ++i) {
        const sim::Request& r = trace[i];
        if (r.selector != 3 || !r.IsSet() || r.sent.size() != 11) continue;
        const uint32_t bank = (r.sent[2] & 0x10) ? 0x10000u : 0u;
        out.push_back({(r.sent[2] & 0x80) == 0, bank | r.sent[0] | r.sent[1] << 8, int(i)});
    }
    return out;
}

// The three passes over the flash, from request `from` on: reads before the first write, the
// writes, and the reads after them.
struct Passes {
    std::vector<uint32_t> blank, program, verify;
};

// Requests before `from` are skipped; a read counts as blank before the first write and as verify
// after it, and -1 skips nothing.
Passes SplitPasses(const sim::Camera& camera, int from) {
    Passes p;
    for (const FlashRequest& r : FlashRequests(camera)) {
        if (r.index < from) continue;
        if (r.write)
            p.program.push_back(r.offset);
        else
            (p.program.empty() ? p.blank : p.verify).push_back(r.offset);
    }
    return p;
}

// Both ends are included: Offsets(0, 0xF800, 0x400) gives 63 values.
std::vector<uint32_t> Offsets(uint32_t from, uint32_t to, uint32_t step) {
    std::vector<uint32_t> v;
    for (uint32_t a = from; a <= to; a += step) v.push_back(a);
    return v;
}

// A dialog with the status line and the progress bar, on the headless framework.
struct Dialog {
    // ui is declared before window, so the headless backend exists before the models are created
    // here and is still there when the destructor destroys them.
    Dialog() {
        window = ui::CreateWindowModel(nullptr, 102, L"#32770", 0, L"");
        ui::CreateWindowModel(window, IDC_STATUS, L"Static", 0, L"");
        ui::CreateWindowModel(window, IDC_PROGRESS, L"msctls_progress32", 0, L"");
        status = window->object->GetDlgItem(IDC_STATUS);
        progress = window->object->GetDlgItem(IDC_PROGRESS);
    }
    ~Dialog() { ui::DestroyWindowModel(window); }
    int Position() const {
        // Takes the model mutex before reading the progress model's position.
        std::lock_guard lock(ui::ModelMutex());
        return ui::FromHwnd(progress->GetSafeHwnd())->position;
    }
    std::vector<std::wstring> BoxTexts() const {
        std::vector<std::wstring> texts;
        for (const auto& box : ui.backend.Boxes()) texts.push_back(box.text);
        return texts;
    }
    // The positions sent to the progress bar, in order.
    std::vector<int> Positions() const {
        std::vector<int> positions;
        for (const auto& e : ui.backend.Events())
            if (e.what == ui::Change::Position) positions.push_back(e.value);
        return positions;
    }

    ui::headless::ScopedHeadless ui;
    ui::Window* window = nullptr;
    CWnd* status = nullptr;
    CWnd* progress = nullptr;
};

// A device object bound to a factory camera, holding an image.
class Update : public BoundCamera, public Dialog {
public:
    // Each Update starts in 64 KiB mode. The clock hook acts only on the first 1000 ms sleep,
    // which it takes for the pause after the erase: it stores the request count and runs
    // atErasePause once.
    explicit Update(const sim::FactoryOptions& options = {})
        : BoundCamera(sim::FactoryCamera(options)) {
        device.m_flashSizeMode = FLASH_SIZE_64K;
        clock.clock.SetHook([this](DWORD ms) {
            if (ms != 1000 || erasePauseAt >= 0) return;
            erasePauseAt = camera->RequestCount();
            if (atErasePause) atErasePause();
        });
    }
    // Copies the image into a fresh buffer and sets both the size and the loaded flag, as a loaded
    // firmware file would.
    void Hold(const std::vector<uint8_t>& image) {
        device.m_pFirmware.reset(new uint8_t[image.size()]);
        std::copy(image.begin(), image.end(), device.m_pFirmware.get());
        device.m_firmwareSize = static_cast<int32_t>(image.size());
        device.m_bFirmwareLoaded = TRUE;
    }
    // Returns UpdateFirmware's result, which the tests below expect to be 1 on success and 0 on
    // failure.
    int Run() { return device.UpdateFirmware(progress, status); }
    Passes SplitPasses() const { return ::SplitPasses(*camera, erasePauseAt); }
    // Index of the n-th flash request of a pass ('b', 'p' or 'v') at an offset.
    int PassRequest(char pass, uint32_t offset) const {
        // Once a write has been seen, later reads count as verify 'v'; earlier ones count as blank
        // 'b'. The first match wins, and -1 means none.
        bool programmed = false;
        for (const FlashRequest& r : FlashRequests(*camera)) {
            if (r.index < erasePauseAt) continue;
            programmed = programmed || r.write;
            const char kind = r.write ? 'p' : programmed ? 'v' : 'b';
            if (kind == pass && r.offset == offset) return r.index;
        }
        return -1;
    }

    int erasePauseAt = -1; // requests made before the pause after the erase
    std::function<void()> atErasePause;
};

// Index of the first request for which `match` holds, in a run on a twin camera.
int DryRunIndex(const std::vector<uint8_t>& image, const std::function<int(const Update&)>& find) {
    // The twin holds the same image on a default camera; the index it finds is then failed on a
    // fresh camera.
    Update twin;
    twin.Hold(image);
    twin.Run();
    return find(twin);
}

// Finds a set request with selector 1 whose byte 3 is 0xFF and whose bytes 0 and 1 give the
// address, so "S1 1F 10 00 FF" is the first read of 0x101F.
int FirstRead(const sim::Camera& camera, uint16_t address) {
    const std::vector<sim::Request> trace = camera.Trace();
    for (size_t i = 0; i < trace.size(); ++i) {
        const sim::Request& r = trace[i];
        if (r.selector == 1 && r.IsSet() && r.sent[3] == 0xFF &&
            (r.sent[0] | r.sent[1] << 8) == address)
            return int(i);
    }
    return -1;
}

TEST(UpdateProcedure, Full64KUpdateWritesEveryByteWithProgress) {
    Update u;
    const std::vector<uint8_t> image = Image(0x10000);
    u.Hold(image);
    std::vector<int> positionAtWrite;
    // Records the progress position at the moment each write request reaches the camera.
    u.camera->SetRequestHook([&](int, const sim::Request& r) {
        if (r.selector == 3 && r.IsSet() && (r.sent[2] & 0x80) == 0)
            positionAtWrite.push_back(u.Position());
    });

    ASSERT_EQ(u.Run(), 1);
    EXPECT_TRUE(u.BoxTexts().empty());
    EXPECT_EQ(u.camera->controller.flash.memory, image);
    const Passes p = u.SplitPasses();
    EXPECT_EQ(p.blank, Offsets(0, 0xF800, 0x400)); // none in the last KiB
    EXPECT_EQ(p.program, Offsets(0, 0xFFF8, 8));   // the last block too
    EXPECT_EQ(p.verify, Offsets(0, 0xF800, 0x400));
    EXPECT_EQ(u.device.m_bHighBank, FALSE);

    // Each block is written after its position was sent; the range ends at 1000, never sent.
    ASSERT_EQ(positionAtWrite.size(), 8192u);
    for (size_t k = 0; k < positionAtWrite.size(); ++k)
        ASSERT_EQ(positionAtWrite[k], int(k * 8 * 1000 / 0x10000)) << k;
    const std::vector<int> positions = u.Positions();
    // One initial 0 and then one position per block. Blocks 0 to 8 all give 0 (8 × 8000 / 65536 =
    // 0, 9 × 8000 / 65536 = 1), so 0 appears ten times.
    EXPECT_EQ(positions.size(), 1u + 8192u);
    // 0 at the start, then for the blocks at 0x00 to 0x40.
    EXPECT_EQ(std::count(positions.begin(), positions.end(), 0), 1 + 9);
    EXPECT_EQ(positions.back(), 999);
    EXPECT_EQ(*std::max_element(positions.begin(), positions.end()), 999);

    const auto events = u.ui.backend.Events();
    ASSERT_GE(events.size(), 4u);
    // The order is fixed: the status text, the range, the first position, then the bar is shown.
    EXPECT_EQ(events[0].windowId, IDC_STATUS);
    EXPECT_EQ(events[0].text, L"Applying update...");
    EXPECT_EQ(events[1].what, ui::Change::Range);
    EXPECT_EQ(events[1].value, 1000);
    EXPECT_EQ(events[2].what, ui::Change::Position);
    EXPECT_EQ(events[3].what, ui::Change::Visibility);
    EXPECT_TRUE(events[3].visible);
}

// From the camera search to the flash: a 128 KiB part, and a second chip-id read that fails, so
// the camera takes a 128 KiB image.
TEST(UpdateProcedure, Full128KUpdateFromSearchToFlash) {
    // Simulated device enumeration, COM and the virtual clock are set up before the camera is
    // registered under its name for FindCamera to find.
    devenum::sim::ScopedDevices devices;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    rt::ScopedVirtualClock clock;
    Dialog dialog;
    sim::FactoryOptions options;
    options.part = sim::parts::kWinbondEF3011;
    auto camera = sim::FactoryCamera(options);
    camera->FailAt(3, E_FAIL); // the set of the second chip-id read
    devenum::sim::AddCamera(L"USB Camera", camera);

    CXuDevice device;
    // FindCamera returns 0 on success and, for this part, selects 128 KiB mode.
    ASSERT_EQ(device.FindCamera(), 0);
    ASSERT_EQ(device.m_flashSizeMode, FLASH_SIZE_128K);
    TempDir dir;
    const std::vector<uint8_t> image = Image(0x20000);
    dir.Write(L"camera.src", image);
    std::wstring path;
    // The image is written as a file and then found and loaded through the real file path, not
    // through Hold.
    ASSERT_EQ(FindFirmwareFile(&path, dir.Path()), 1);
    ASSERT_EQ(device.LoadFirmwareFile(path), 1);
    int erasePauseAt = -1;
    clock.clock.SetHook([&](DWORD ms) {
        if (ms == 1000 && erasePauseAt < 0) erasePauseAt = camera->RequestCount();
    });

    ASSERT_EQ(device.UpdateFirmware(dialog.progress, dialog.status), 1);
    EXPECT_TRUE(dialog.BoxTexts().empty());
    EXPECT_EQ(camera->controller.flash.memory, image);
    // The bank flag is set at 0x10000 in each pass and stands for address bit 16.
    const Passes p = SplitPasses(*camera, erasePauseAt);
    EXPECT_EQ(p.blank, Offsets(0, 0x1F800, 0x400));
    // 0x20000 / 8 = 16384 writes, the upper half carrying the bank flag.
    EXPECT_EQ(p.program, Offsets(0, 0x1FFF8, 8));
    EXPECT_EQ(p.verify, Offsets(0, 0x1F800, 0x400));
    const std::vector<std::string> lines = TraceLines(*camera);
    // "S3 00 04 18" is the write at 0x10400: offset 0x0400 with the bank flag set in byte 2.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.rfind("S3 00 04 18 ", 0) == 0; }),
              lines.end());
    EXPECT_EQ(dialog.Positions().back(), 999);
    EXPECT_EQ(device.m_bHighBank, FALSE);
}

TEST(UpdateProcedure, FlashThatStaysProtectedIsNotErased) {
    sim::FactoryOptions options;
    options.wpGpio = 6; // the configuration names GPIO 5: the pin stays low
    Update u(options);
    const std::vector<uint8_t> before = u.camera->controller.flash.memory;
    u.Hold(Image(0x10000));

    // The erase fails, so the result is 0 with one task-modal warning owned by the progress
    // control.
    EXPECT_EQ(u.Run(), 0);
    EXPECT_EQ(u.BoxTexts(), (std::vector<std::wstring>{L"Erase flash fail"}));
    const auto box = u.ui.backend.Boxes().front();
    EXPECT_EQ(box.style, 0x2030u);
    EXPECT_EQ(box.ownerId, IDC_PROGRESS);
    EXPECT_EQ(u.camera->controller.flash.memory, before);
    EXPECT_TRUE(u.camera->controller.flash.IsProtected(0));
    EXPECT_FALSE(u.camera->controller.WpPinHigh());
    // The blank check stops at its first sample, offset 0, and nothing is written.
    EXPECT_TRUE(u.SplitPasses().program.empty());
    EXPECT_EQ(u.SplitPasses().blank, (std::vector<uint32_t>{0}));
}

// Failures: what the user sees, the result, and where the requests stop.
using Find = std::function<int(const Update&)>;

// Each case names itself, may arrange the Update before the run, and gives the expected result,
// box texts and last trace line.
struct FailureCase {
    const char* name;
    Find failAt; // the request to fail, found in a run on a twin camera; empty: none
    std::function<void(Update&)> arrange;
    int result;
    std::vector<std::wstring> boxes;
    std::string lastRequest; // the trace's last line; empty: no request at all
};

class UpdateFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UpdateFailures, EndTheProcedure) {
    const FailureCase& c = GetParam();
    const std::vector<uint8_t> image = Image(0x10000);
    // Without a failAt nothing fails; otherwise a dry run with the same image finds the request
    // index.
    const int failAt = c.failAt ? DryRunIndex(image, c.failAt) : -1;
    Update u;
    u.Hold(image);
    if (failAt >= 0) u.camera->FailAt(failAt, E_FAIL);
    if (c.arrange) c.arrange(u);
    EXPECT_EQ(u.Run(), c.result);
    EXPECT_EQ(u.BoxTexts(), c.boxes);
    const std::vector<std::string> lines = TraceLines(*u.camera);
    EXPECT_EQ(lines.empty() ? "" : lines.back(), c.lastRequest);
}

// Eight zero bytes, used as the data part of an expected trace line.
const std::string kZero8 = "00 00 00 00 00 00 00 00";

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateFailures,
    ::testing::Values(FailureCase{"NoImage",
                                  {},
                                  [](Update& u) {
                                      // No buffer and no loaded flag: the run returns 0 before any
                                      // request or box.
                                      u.device.m_pFirmware.reset();
                                      u.device.m_bFirmwareLoaded = FALSE;
                                  },
                                  0,
                                  {},
                                  ""},
                      FailureCase{"LoadedFlagWithoutBuffer",
                                  {},
                                  [](Update& u) { u.device.m_pFirmware.reset(); },
                                  0,
                                  {},
                                  ""},
                      FailureCase{"RomVersionUnreadable",
                                  {},
                                  [](Update& u) { u.camera->controller.memory.fill(0); },
                                  0,
                                  {L"read ROM version fail"},
                                  "G4 00 00 00 00 00 00 00 00 00 00 00 00"},
                      FailureCase{
                          "ChipIdUnreadable",
                          [](const Update& t) { return FirstRead(*t.camera, 0x101F); },
                          {},
                          0,
                          {L"get chip id failed!", L"Turn off flash write protection failed"},
                          "S1 1F 10 00 FF"},
                      FailureCase{"WriteRefused",
                                  [](const Update& t) { return t.PassRequest('p', 0x2000); },
                                  {},
                                  0,
                                  {},
                                  "S3 00 20 08 17 36 55 74 93 B2 D1 F0"},
                      FailureCase{"VerifyReadFailsOnImageData",
                                  [](const Update& t) { return t.PassRequest('v', 0x400); },
                                  {},
                                  0,
                                  {},
                                  "S3 00 04 88 " + kZero8}),
    [](const auto& info) { return std::string(info.param.name); });

// The verify read at 0x400 fails as in VerifyReadFailsOnImageData, but with the image's block
// there set to 0xFF the update still succeeds.
TEST(UpdateProcedure, FailedVerifyReadMatchesAnErasedImageBlock) {
    std::vector<uint8_t> image = Image(0x10000);
    std::fill_n(image.begin() + 0x400, 8, 0xFF);
    const int at = DryRunIndex(image, [](const Update& t) { return t.PassRequest('v', 0x400); });
    Update u;
    u.Hold(image);
    u.camera->FailAt(at, E_FAIL);
    EXPECT_EQ(u.Run(), 1);
}

TEST(UpdateProcedure, VerifyStopsAtTheFirstDifference) {
    Update u;
    u.Hold(Image(0x10000));
    // When the write to 0x800 comes, bit 7 of byte 0x800 is flipped so that the verify read there
    // differs.
    u.camera->SetRequestHook([&u](int, const sim::Request& r) {
        if (r.selector == 3 && r.IsSet() && r.sent[2] == 0x08 && r.sent[0] == 0 &&
            r.sent[1] == 0x08)
            u.camera->controller.flash.memory[0x800] ^= 0x80;
    });
    EXPECT_EQ(u.Run(), 0);
    EXPECT_TRUE(u.BoxTexts().empty());
    // Verify ends at the first differing sample, 0x800, with result 0 and no box.
    EXPECT_EQ(u.SplitPasses().verify, (std::vector<uint32_t>{0, 0x400, 0x800}));
}

// Blank check: only bytes 0 and 5 of a sample count, and a failed read passes.
struct BlankCase {
    const char* name;
    uint32_t offset;
    uint8_t byte0, byte5;
    bool failRead;
    bool erasedFlashFail;
};

class BlankCheck : public ::testing::TestWithParam<BlankCase> {};

TEST_P(BlankCheck, SamplesBytesZeroAndFive) {
    const BlankCase& c = GetParam();
    std::vector<uint8_t> image = Image(0x10000);
    // Zeroing the image's block here means programming leaves the same bytes whatever the erase
    // left.
    std::fill_n(image.begin() + c.offset, 8, 0x00); // programming then leaves what the image has
    const int readAt =
        c.failRead
            ? DryRunIndex(image, [&](const Update& t) { return t.PassRequest('b', c.offset); })
            : -1;
    Update u;
    u.Hold(image);
    if (readAt >= 0) u.camera->FailAt(readAt, E_FAIL);
    // Runs at the pause after the erase, so the planted bytes are what the blank check reads.
    u.atErasePause = [&] {
        auto& memory = u.camera->controller.flash.memory;
        std::fill_n(memory.begin() + c.offset, 8, 0x00);
        memory[c.offset] = c.byte0;
        memory[c.offset + 5] = c.byte5;
    };
    EXPECT_EQ(u.Run(), c.erasedFlashFail ? 0 : 1);
    EXPECT_EQ(u.BoxTexts(), c.erasedFlashFail ? std::vector<std::wstring>{L"Erase flash fail"}
                                              : std::vector<std::wstring>{});
}

// A block fails only when both byte 0 and byte 5 differ from 0xFF. A failed read passes, and
// 0xFC00 lies in the last KiB, which is never sampled.
INSTANTIATE_TEST_SUITE_P(
    Table, BlankCheck,
    ::testing::Values(BlankCase{"Byte5Erased", 0x400, 0x00, 0xFF, false, false},
                      BlankCase{"Byte0Erased", 0x400, 0xFF, 0x00, false, false},
                      BlankCase{"BothWritten", 0x400, 0x00, 0x00, false, true},
                      BlankCase{"ReadFails", 0x400, 0x00, 0x00, true, false},
                      BlankCase{"LastKiBUnsampled", 0xFC00, 0x00, 0x00, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// GPIO preset by flash-size mode: the register requests between the controller identification
// and the write-protection removal.
struct PresetCase {
    const char* name;
    int32_t mode;
    bool failDataRead;
    std::vector<std::string> lines;
};

class GpioPreset : public ::testing::TestWithParam<PresetCase> {};

TEST_P(GpioPreset, ByFlashSizeMode) {
    const PresetCase& c = GetParam();
    const std::vector<uint8_t> image = Image(0x10000);
    const int failAt =
        c.failDataRead
            ? DryRunIndex(image, [](const Update& t) { return FirstRead(*t.camera, 0x1006); })
            : -1;
    Update u;
    u.device.m_flashSizeMode = c.mode;
    // Known starting values make each write show what the preset changed.
    u.camera->controller.SetRegister(0x1006, 0x40);
    u.camera->controller.SetRegister(0x1007, 0x80);
    u.Hold(image);
    if (failAt >= 0) u.camera->FailAt(failAt, E_FAIL);
    u.Run();
    const std::vector<std::string> all = RegisterLines(*u.camera);
    // The window starts just after the last G4 or S4 line and ends before "R101F=16"; if no such
    // line exists it starts at the beginning.
    auto from = std::find_if(all.rbegin(), all.rend(), [](const std::string& l) {
                    return l.rfind("G4", 0) == 0 || l.rfind("S4", 0) == 0;
                }).base();
    auto to = std::find(from, all.end(), "R101F=16");
    EXPECT_EQ(std::vector<std::string>(from, to), c.lines);
}

// In the unknown and 64 KiB modes the low five bits are set (0x40 to 0x5F, 0x80 to 0x9F), and a
// failed read gives 0x1F. The 128 KiB mode writes 0xFF to both registers and re-reads 0x1006, and
// any other mode touches neither.
INSTANTIATE_TEST_SUITE_P(
    Table, GpioPreset,
    ::testing::Values(
        PresetCase{
            "Unknown", FLASH_SIZE_UNKNOWN, false, {"R1006=40", "W1006=5F", "R1007=80", "W1007=9F"}},
        PresetCase{
            "Size64K", FLASH_SIZE_64K, false, {"R1006=40", "W1006=5F", "R1007=80", "W1007=9F"}},
        PresetCase{"FailedReadCountsAsZero",
                   FLASH_SIZE_64K,
                   true,
                   {"R1006!", "W1006=1F", "R1007=80", "W1007=9F"}},
        PresetCase{"Size128K",
                   FLASH_SIZE_128K,
                   false,
                   {"R1006=40", "W1006=FF", "R1006=FF", "R1007=80", "W1007=FF"}},
        PresetCase{"OtherValue", 7, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The warning box: at most 2046 characters of formatted text.
struct WarningCase {
    size_t length;
    size_t shown;
};

class WarningText : public ::testing::TestWithParam<WarningCase> {};

TEST_P(WarningText, IsCutAt2046Characters) {
    Dialog dialog;
    const std::wstring text(GetParam().length, L'w');
    // The text goes in through "%ls", so the cut applies to the formatted result.
    ShowWarning(dialog.progress->GetSafeHwnd(), L"%ls", text.c_str());
    ASSERT_EQ(dialog.BoxTexts().size(), 1u);
    EXPECT_EQ(dialog.BoxTexts()[0], text.substr(0, GetParam().shown));
}

// Up to 2046 characters pass whole, and anything longer is cut to 2046.
INSTANTIATE_TEST_SUITE_P(Table, WarningText,
                         ::testing::Values(WarningCase{0, 0}, WarningCase{2045, 2045},
                                           WarningCase{2046, 2046}, WarningCase{2047, 2046},
                                           WarningCase{3000, 2046}));

TEST(Warning, TaskModalWarningOwnedByTheGivenWindow) {
    Dialog dialog;
    ShowWarning(dialog.progress->GetSafeHwnd(), L"%d blocks at %ls", 3, L"0x400");
    ShowWarning(nullptr, L"Erase flash fail");
    const auto boxes = dialog.ui.backend.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"3 blocks at 0x400");
    // Task-modal, warning icon and OK, owned by the given control.
    EXPECT_EQ(boxes[0].style, MB_TASKMODAL | MB_ICONWARNING | MB_OK);
    EXPECT_EQ(boxes[0].ownerId, IDC_PROGRESS);
    // No caption of its own: Windows words its default title, the other back ends show this.
    EXPECT_TRUE(boxes[0].platformCaption);
    EXPECT_EQ(boxes[0].caption, L"Error");
    EXPECT_EQ(boxes[1].text, L"Erase flash fail");
    // A null owner is recorded as -1.
    EXPECT_EQ(boxes[1].ownerId, -1);
}

// The controller restart by chip-table row.
struct RestartCase {
    int row;
    bool readFails;
    std::vector<std::string> lines;
    uint64_t pauseMs;
};

class Restart : public CameraTest, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(Restart, ByChipTableRow) {
    const RestartCase& c = GetParam();
    camera->controller.SetRegister(0x1073, 0x25);
    // Request 0 is the read of 0x1073, so failing it leaves the restart with no write.
    if (c.readFails) camera->FailAt(0, E_FAIL);
    // g_chipIndex is global, so it is saved and put back after the call to keep the row from
    // reaching other tests.
    const int32_t saved = g_chipIndex;
    g_chipIndex = c.row;
    device.RestartController();
    g_chipIndex = saved;
    EXPECT_EQ(RegisterLines(*camera), c.lines);
    EXPECT_EQ(clock.clock.SleptMs(), c.pauseMs);
}

// Rows 31 and 32 clear bit 0 of 0x1073 (0x25 to 0x24) and sleep 1000 ms, or do nothing when the
// read fails. Rows 2, 8, 30, 33 and 34 write 0x00 without reading, and rows 0 and 1 do nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Restart,
    ::testing::Values(RestartCase{0, false, {}, 0}, RestartCase{1, false, {}, 0},
                      RestartCase{31, false, {"R1073=25", "W1073=24"}, 1000},
                      RestartCase{32, false, {"R1073=25", "W1073=24"}, 1000},
                      RestartCase{31, true, {"R1073!"}, 0}, RestartCase{2, false, {"W1073=00"}, 0},
                      RestartCase{8, false, {"W1073=00"}, 0},
                      RestartCase{30, false, {"W1073=00"}, 0},
                      RestartCase{33, false, {"W1073=00"}, 0},
                      RestartCase{34, false, {"W1073=00"}, 0}),
    [](const auto& info) {
        // Gives names such as Row31 and Row31Unreadable, so the two row-31 cases do not clash.
        return "Row" + std::to_string(info.param.row) + (info.param.readFails ? "Unreadable" : "");
    });

} // namespace
