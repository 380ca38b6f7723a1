// Write-protection removal: where the configuration byte is read, how each encoding drives the
// pin on each kind of model, the pad setup, and the status-register clear with its failures.
#include "link/chip_table.h"
#include "platform/ui/headless/headless.h"
#include "support/spi_trace.h"

#include <algorithm>

namespace {

using Lines = std::vector<std::string>;

// Compares the four hex digits after the leading R or W, so "W1080=01!" and "R1091=00" both count
// as accesses to the listed registers.
bool IsSpiRegister(const std::string& line) {
    for (const char* r : {"1080", "1081", "1082", "1083", "1084", "1091"})
        if (line.compare(1, 4, r) == 0) return true;
    return false;
}

// The register accesses that are not the SPI master's, from the first pad or GPIO access on.
Lines ControllerSteps(const sim::Camera& camera) {
    Lines out;
    // Lines that do not begin with R or W are dropped along with the listed registers, so only the
    // controller's own reads and writes remain, in order.
    for (const std::string& line : RegisterLines(camera))
        if ((line[0] == 'R' || line[0] == 'W') && !IsSpiRegister(line)) out.push_back(line);
    return out;
}

// Every test starts with a C22010 part fitted, GPIO output enable 0x81 and data 0x46, so the
// expected lines below start from those values. Message boxes are read back from ui.backend.
class WriteProtect : public CameraTest {
protected:
    void SetUp() override {
        camera->controller.flash.Fit(sim::parts::kC22010);
        camera->controller.SetRegister(0x1007, 0x81);
        camera->controller.SetRegister(0x1006, 0x46);
    }
    ui::headless::ScopedHeadless ui;
};

class ChipIdFailure : public WriteProtect, public ::testing::WithParamInterface<bool> {};

// Two ways the chip-id read fails: with true, request 1 (the get of the register read) fails; with
// false, it succeeds but gives chip id 0. Either way one exclamation box is shown, and the trace
// ends after the set and get of 0x101F.
TEST_P(ChipIdFailure, StopsWithABoxAndSendsNothingMore) {
    if (GetParam())
        camera->FailAt(1, E_FAIL);
    else
        camera->controller.chipId = 0;
    EXPECT_EQ(device.TurnOffWriteProtection(), 0);
    const auto boxes = ui.backend.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"get chip id failed!");
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(boxes[0].caption, ui::ApplicationName());
    EXPECT_EQ(TraceLines(*camera), (Lines{"S1 1F 10 00 FF", "G1 00 00 00 00"}));
}

INSTANTIATE_TEST_SUITE_P(Table, ChipIdFailure, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unreadable" : "Zero"; });

struct AddressCase {
    uint8_t chipId;
    std::string firstSet; // address bytes and control of the configuration read
};

class WpConfigAddress : public WriteProtect, public ::testing::WithParamInterface<AddressCase> {};

// The third request is the configuration read, with the address little-endian in its first two
// bytes. "34 58" is 0x5834 for chip 0x16, "34 C0" is 0xC034 for 0x32 and 0x76, "0F 00" is 0x000F
// for 0x33, "34 B0" is 0xB034 for 0x75, and other ids (shown with 0x10 and 0xFF) get 0x8034.
TEST_P(WpConfigAddress, ChosenByChipId) {
    camera->controller.chipId = GetParam().chipId;
    EXPECT_EQ(device.TurnOffWriteProtection(), 1);
    const Lines lines = TraceLines(*camera);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "S3 " + GetParam().firstSet + " 00 00 00 00 00 00 00 00");
    EXPECT_TRUE(ui.backend.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, WpConfigAddress,
    ::testing::Values(AddressCase{0x16, "34 58 88"}, AddressCase{0x32, "34 C0 88"},
                      AddressCase{0x76, "34 C0 88"}, AddressCase{0x33, "0F 00 88"},
                      AddressCase{0x75, "34 B0 88"}, AddressCase{0x10, "34 80 88"},
                      AddressCase{0xFF, "34 80 88"}),
    [](const auto& info) { return Hex({info.param.chipId}); });

// The default chip id is 0x16 (R101F=16), so the byte comes from 0x5834. With 0x22 the GPIO steps
// equal kGpio2High of Row0NoPads: enable 0x81 gains bit 2 to become 0x85, and data 0x46 already
// has that bit.
TEST_F(WriteProtect, TakesTheByteAtTheAddressFromFlash) {
    g_chipIndex = 0; // no pad setup
    camera->controller.flash.memory[0x5834] = 0x22;
    EXPECT_EQ(device.TurnOffWriteProtection(), 1);
    EXPECT_EQ(ControllerSteps(*camera),
              (Lines{"R101F=16", "R1007=81", "R1006=46", "W1007=85", "W1006=46"}));
}

// When request 2 fails, the configuration byte is taken as zero, so no GPIO step follows the
// chip-id read. The 0x0C protection bits are still cleared and no box is shown.
TEST_F(WriteProtect, UnreadableConfigIsZeroAndTheStatusIsStillCleared) {
    g_chipIndex = 0;
    camera->controller.flash.memory[0x5834] = 0x22;
    camera->controller.flash.protection = 0x0C;
    camera->FailAt(2, E_FAIL); // the configuration read
    EXPECT_EQ(device.TurnOffWriteProtection(), 1);
    EXPECT_EQ(ControllerSteps(*camera), (Lines{"R101F=16"}));
    EXPECT_EQ(camera->controller.flash.protection, 0);
    EXPECT_TRUE(ui.backend.Boxes().empty());
}

// The controller steps of ClearFlashProtection by row, configuration byte and flash kind. GPIO
// output enable starts 0x81 and data 0x46.
struct StepCase {
    const char* name;
    int row;
    uint8_t wpConfig;
    bool sst;
    Lines steps;
};

class Steps : public WriteProtect, public ::testing::WithParamInterface<StepCase> {};

// g_chipIndex selects the model row, and the last check proves that ClearFlashProtection gives it
// back unchanged.
TEST_P(Steps, PadsPinAndModelSteps) {
    const StepCase& c = GetParam();
    if (c.sst) camera->controller.flash.Fit(sim::parts::kSstBF48);
    g_chipIndex = c.row;
    EXPECT_EQ(device.ClearFlashProtection(c.wpConfig), 1);
    EXPECT_EQ(ControllerSteps(*camera), c.steps);
    EXPECT_EQ(g_chipIndex, c.row);
}

// Pad setup: 0x05F3 is read and written with f3, 0x05F8 to 0x05FB get fixed writes, then 0x05F5 is
// read and written with f5. In the simulation both reads return 00.
Lines Pads(const char* f3, const char* f5) {
    return {"R05F3=00", std::string("W05F3=") + f3, "W05F8=12", "W05F9=12", "W05FA=ED", "W05FB=ED",
            "R05F5=00", std::string("W05F5=") + f5};
}

// Takes a by value, so the constant tables can be chained with + without being changed.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Worked from enable 0x81 and data 0x46. kGpio2Low sets bit 2 in enable (0x85) and clears it in
// data (0x42). kGpio3Low and kGpio3High set bit 3 in enable (0x89) and keep data 0x46 or raise bit
// 3 (0x4E). kGpio0High keeps enable 0x81 and sets data bit 0 (0x47). kGpio2High keeps data 0x46,
// which already has bit 2.
const Lines kGpio2Low{"R1007=81", "R1006=46", "W1007=85", "W1006=42"};
const Lines kGpio3Low{"R1007=81", "R1006=46", "W1007=89", "W1006=46"};
const Lines kGpio3High{"R1007=81", "R1006=46", "W1007=89", "W1006=4E"};
const Lines kGpio0High{"R1007=81", "R1006=46", "W1007=81", "W1006=47"};
const Lines kGpio2High{"R1007=81", "R1006=46", "W1007=85", "W1006=46"};
// Data is written back unchanged first and enable gains bit 2 afterwards, the reverse order of the
// tables above.
const Lines kGpio2After{"R1006=46", "W1006=46", "R1007=81", "W1007=85"};

// On row 8, codes 0x38 to 0x3B all take pads 04/03 and bit 3, where 0x3A drives low and the others
// drive high. SST changes f5 from 02 to AF only where the extended encoding is not used.
INSTANTIATE_TEST_SUITE_P(
    Table, Steps,
    ::testing::Values(
        StepCase{"Row8Low", 8, 0x25, false, Pads("06", "02") + kGpio2Low},
        StepCase{"Row8LowSst", 8, 0x25, true, Pads("06", "AF") + kGpio2Low},
        StepCase{"Row8NoDrive", 8, 0x00, false, Pads("06", "02")},
        StepCase{"Row8ExtendedLowWhateverTheKind", 8, 0x3A, true, Pads("04", "03") + kGpio3Low},
        StepCase{"Row8ExtendedCode0High", 8, 0x38, false, Pads("04", "03") + kGpio3High},
        StepCase{"Row8ExtendedCode1High", 8, 0x39, false, Pads("04", "03") + kGpio3High},
        StepCase{"Row8ExtendedCode3High", 8, 0x3B, false, Pads("04", "03") + kGpio3High},
        StepCase{"Row0NoPads", 0, 0x22, false, kGpio2High},
        StepCase{"Row30NoExtendedEncoding", 30, 0x0B, false,
                 Pads("06", "02") + kGpio0High +
                     Lines{"R1006=47", "W1006=47", "R1007=81", "W1007=85"}},
        StepCase{"Row30Sst", 30, 0x0B, true,
                 Pads("06", "AF") + kGpio0High +
                     Lines{"R1006=47", "W1006=47", "R1007=81", "W1007=85"}},
        // Rows 30 to 33 have steps of their own and no extended encoding; 29 and 34 do not.
        StepCase{"Row29Extended", 29, 0x3A, false, Pads("04", "03") + kGpio3Low},
        StepCase{"Row34Extended", 34, 0x3A, false, Pads("04", "03") + kGpio3Low},
        StepCase{"Row33NoExtendedEncoding", 33, 0x3A, false,
                 Pads("06", "02") + kGpio3High +
                     Lines{"R1006=4E", "W1006=4E", "R1007=89", "W1007=8D"}},
        StepCase{"Row31NeverDrives", 31, 0x25, false, Pads("06", "02") + kGpio2After},
        StepCase{"Row33Code0NoDrive", 33, 0x08, false, Pads("06", "02") + kGpio2After},
        StepCase{"Row32WholeRegisters", 32, 0x51, false,
                 Pads("06", "02") + Lines{"W1007=20", "W1006=DF", "R1006=DF", "W1006=DF",
                                          "R1007=20", "W1007=24", "R17C1=00", "W17C1=01",
                                          "R17C2=00", "W17C2=01"}},
        StepCase{"Row32High", 32, 0x52, false,
                 Pads("06", "02") + Lines{"W1007=20", "W1006=20", "R1006=20", "W1006=24",
                                          "R1007=20", "W1007=24", "R17C1=00", "W17C1=01",
                                          "R17C2=00", "W17C2=01"}},
        StepCase{"Row32NoDrive", 32, 0x50, false,
                 Pads("06", "02") + kGpio2After +
                     Lines{"R17C1=00", "W17C1=01", "R17C2=00", "W17C2=01"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The status-register clear, as SPI frames after the identification.
Lines ClearFrames(const sim::Camera& camera) {
    const Lines all = SpiFrames(camera);
    // Searches backwards for the last EN1. last.base() - 1 is the forward position of that same
    // EN1, so it is kept at the front; with no EN1 the result is empty.
    auto last = std::find(all.rbegin(), all.rend(), "EN1");
    return last == all.rend() ? Lines{} : Lines(last.base() - 1, all.end());
}

// The whole frame sequence from EN1 to EN0 for the default part on row 0 with no protection bits
// set.
TEST_F(WriteProtect, StatusClearFrames) {
    g_chipIndex = 0;
    EXPECT_EQ(device.ClearFlashProtection(0), 1);
    EXPECT_EQ(ClearFrames(*camera),
              (Lines{"EN1", "06.", "05 r.", "01 00.", "05 r", "05 r.", "EN0"}));
}

// Compared with StatusClearFrames, the SST part sends 50 between the first status poll and the
// status write, and its 0x0C protection bits end at zero.
TEST_F(WriteProtect, SstEnablesTheStatusWriteAfterTheFirstWait) {
    g_chipIndex = 0;
    camera->controller.flash.Fit(sim::parts::kSstBF48);
    camera->controller.flash.protection = 0x0C;
    EXPECT_EQ(device.ClearFlashProtection(0), 1);
    EXPECT_EQ(ClearFrames(*camera),
              (Lines{"EN1", "06.", "05 r.", "50.", "01 00.", "05 r.", "EN0"}));
    EXPECT_EQ(camera->controller.flash.protection, 0);
}

// A part that stays busy makes the wait give up after 10000 status reads, so no 01 status write is
// sent. Nothing is undone: 0x1080 stays 1 and 0x1091 stays 0.
TEST_F(WriteProtect, BusyWaitAfterWriteEnableFailsTheOperation) {
    g_chipIndex = 0;
    camera->controller.flash.StayBusyFor(1 << 30);
    EXPECT_EQ(device.ClearFlashProtection(0), 0);
    const Lines ops = SpiOpcodes(*camera);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "01"), 0);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "05"), 10000);
    EXPECT_EQ(camera->controller.Register(0x1080), 1); // left enabled
    EXPECT_EQ(camera->controller.Register(0x1091), 0);
}

// A tested step that fails ends the operation there: the request index of each failure and
// the last register line that was made.
struct StopCase {
    const char* name;
    int failAt; // request index; the identification of the C2 20 10 part takes 25
    std::string lastLine;
};

class StopsAtFirstFailure : public WriteProtect, public ::testing::WithParamInterface<StopCase> {};

// Row 8 with 0x25 makes the Row8Low steps, where a register read takes two requests and a write
// one. That puts R05F3 at 25, W05F3 at 27, R05F5 at 32, R1007 at 35, W1006 at 40, then the 0x1080
// and 0x1091 writes at 41 and 42. The trailing ! marks the failed line, and nothing follows it.
TEST_P(StopsAtFirstFailure, ReturnsZeroAndUndoesNothing) {
    g_chipIndex = 8;
    camera->FailAt(GetParam().failAt, E_FAIL);
    EXPECT_EQ(device.ClearFlashProtection(0x25), 0);
    EXPECT_EQ(RegisterLines(*camera).back(), GetParam().lastLine);
    EXPECT_TRUE(ui.backend.Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopsAtFirstFailure,
    ::testing::Values(StopCase{"PadRead", 25, "R05F3!"}, StopCase{"PadWrite", 27, "W05F3=06!"},
                      StopCase{"SecondPadRead", 32, "R05F5!"}, StopCase{"GpioRead", 35, "R1007!"},
                      StopCase{"GpioWrite", 40, "W1006=42!"},
                      StopCase{"SpiEnable", 41, "W1080=01!"}, StopCase{"Select", 42, "W1091=00!"}),
    [](const auto& info) { return std::string(info.param.name); });

// The controller's own flash kind, read when the table does not know the flash, comes from the
// register of the model's row; the pads are set up only on the rows that ask for it.
struct RowCase {
    const char* name;
    int row;
    const char* kindRead;
    bool pads;
};

class RowContents : public WriteProtect, public ::testing::WithParamInterface<RowCase> {};

// With an unknown part, the kind register read depends on the row: 0x03C5 on row 0, 0x031D on row
// 1, 0x0530 on rows 2 and 4, 0x05E0 on row 5, 0x0690 on row 10, and 0x05F0 on rows 11, 12 and 34.
// Of these, only rows 12 and 34 go on to the pads, and config 0x00 adds no GPIO step.
TEST_P(RowContents, KindRegisterAndPads) {
    const RowCase& c = GetParam();
    camera->controller.flash.Fit(sim::parts::kUnknown1C3110);
    g_chipIndex = c.row;
    EXPECT_EQ(device.ClearFlashProtection(0x00), 1);
    const Lines steps = ControllerSteps(*camera);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front(), c.kindRead);
    EXPECT_EQ(Lines(steps.begin() + 1, steps.end()), c.pads ? Pads("06", "02") : Lines{});
}

INSTANTIATE_TEST_SUITE_P(Table, RowContents,
                         ::testing::Values(RowCase{"Row0", 0, "R03C5=00", false},
                                           RowCase{"Row1", 1, "R031D=00", false},
                                           RowCase{"Row2", 2, "R0530=00", false},
                                           RowCase{"Row4", 4, "R0530=00", false},
                                           RowCase{"Row5", 5, "R05E0=00", false},
                                           RowCase{"Row10", 10, "R0690=00", false},
                                           RowCase{"Row11", 11, "R05F0=00", false},
                                           RowCase{"Row12", 12, "R05F0=00", true},
                                           RowCase{"Row34", 34, "R05F0=00", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An untested read-modify-write whose read fails writes its bits alone and goes on.
struct RmwCase {
    const char* name;
    int row;
    uint8_t wpConfig;
    uint16_t failedRead;
    Lines tail; // the steps after the pads
};

class FailedRmwRead : public WriteProtect, public ::testing::WithParamInterface<RmwCase> {};

TEST_P(FailedRmwRead, WritesTheBitsAlone) {
    const RmwCase& c = GetParam();
    g_chipIndex = c.row;
    // Fails only the set that opens a register read of failedRead: selector 1, four bytes, the
    // address little-endian in the first two and the FF marker last. The call still returns 1, and
    // the following write carries only the step's own bits: 0x04 into 0x1006 or 0x1007, or 0x01
    // into 0x17C2.
    camera->SetFaultPlan([&](int, const sim::Request& r) {
        const bool read = r.selector == 1 && r.IsSet() && r.sent.size() == 4 &&
                          (r.sent[0] | r.sent[1] << 8) == c.failedRead && r.sent[3] == 0xFF;
        return sim::PlannedFault{read ? E_FAIL : S_OK};
    });
    EXPECT_EQ(device.ClearFlashProtection(c.wpConfig), 1);
    const Lines steps = ControllerSteps(*camera);
    const Lines pads = Pads("06", "02");
    ASSERT_GE(steps.size(), pads.size());
    EXPECT_EQ(Lines(steps.begin() + static_cast<long>(pads.size()), steps.end()), c.tail);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedRmwRead,
    ::testing::Values(
        RmwCase{"Row31GpioData", 31, 0x25, 0x1006, {"R1006!", "W1006=04", "R1007=81", "W1007=85"}},
        RmwCase{
            "Row33GpioEnable", 33, 0x00, 0x1007, {"R1006=46", "W1006=46", "R1007!", "W1007=04"}},
        RmwCase{"Row32Aux", 32, 0x50, 0x17C2,
                kGpio2After + Lines{"R17C1=00", "W17C1=01", "R17C2!", "W17C2=01"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The master is turned off at the end of the clear, and a failure there fails the operation
// before the steps that follow it.
TEST_F(WriteProtect, FailedSpiDisableAtTheEndFails) {
    // Row 31 with 0x25 gives the Row31NeverDrives steps, which end with the master disabled.
    g_chipIndex = 31;
    int lastDisable = -1;
    {
        // Where that write falls, from a run on a camera of its own.
        auto other = sim::Camera::Create();
        other->controller.flash.Fit(sim::parts::kC22010);
        CXuDevice probe;
        probe.BindFilter(other->NewFilter());
        probe.m_nodeId = 1;
        ASSERT_EQ(probe.ClearFlashProtection(0x25), 1);
        const std::vector<sim::Request> trace = other->Trace();
        // The loop keeps the index of the last set writing 00 to 0x1080. Reusing that index on the
        // test camera relies on both cameras sending the same number of requests before it.
        for (size_t i = 0; i < trace.size(); ++i)
            if (trace[i].selector == 1 && trace[i].IsSet() && Hex(trace[i].sent) == "80 10 00 00")
                lastDisable = static_cast<int>(i);
    }
    ASSERT_GE(lastDisable, 0);
    camera->FailAt(lastDisable, E_FAIL);
    EXPECT_EQ(device.ClearFlashProtection(0x25), 0);
    EXPECT_EQ(RegisterLines(*camera).back(), "W1080=00!");
}

TEST_F(WriteProtect, UnreadableControllerKindIsNotSst) {
    g_chipIndex = 8;
    camera->controller.flash.Fit(sim::parts::kUnknown1C3110);
    camera->FailAt(25, E_FAIL); // the controller's kind register
    EXPECT_EQ(device.ClearFlashProtection(0x00), 1);
    const Lines steps = ControllerSteps(*camera);
    EXPECT_EQ(steps.front(), "R05F0!");
    EXPECT_EQ(Lines(steps.begin() + 1, steps.end()), Pads("06", "02"));
    const Lines ops = SpiOpcodes(*camera);
    // SST parts send 50 (see SstEnablesTheStatusWriteAfterTheFirstWait), so finding no 50 shows
    // that the failed kind read was treated as not SST.
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "50"), 0);
}

} // namespace
