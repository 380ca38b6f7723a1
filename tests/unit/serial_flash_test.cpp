// Serial-flash control: identification over every flash-type row and its fallbacks, the erase
// sequence each kind gets, and the SPI and busy waits at their limits in virtual time.
#include "link/chip_table.h"
#include "link/serial_flash.h"
#include "support/spi_trace.h"

#include <algorithm>

namespace {

using Lines = std::vector<std::string>;

// Row 0 is the not-found row, with manufacturer 0 and an unknown kind. Every other row needs a
// real manufacturer that is not the continuation code and a kind other than unknown or unreadable,
// so a match can always be told from a miss.
TEST(FlashTypeTable, Invariants) {
    EXPECT_EQ(g_flashTypeTable[0].manufacturerId, 0);
    EXPECT_EQ(g_flashTypeTable[0].flashKind, FLASH_KIND_UNKNOWN);
    for (int row = 1; row < FLASH_TYPE_ROWS; ++row) {
        const FlashTypeEntry& e = g_flashTypeTable[row];
        EXPECT_NE(e.manufacturerId, 0) << row;
        EXPECT_NE(e.manufacturerId, JEDEC_CONTINUATION) << row;
        EXPECT_NE(e.flashKind, FLASH_KIND_UNKNOWN) << row;
        EXPECT_NE(e.flashKind, FLASH_KIND_UNREADABLE) << row;
        // No earlier row takes every id this row would: each row can be reached.
        for (int earlier = 1; earlier < row; ++earlier) {
            const FlashTypeEntry& p = g_flashTypeTable[earlier];
            // An earlier row shadows a later one when it has the same manufacturer and its type
            // and capacity are each equal or FLASH_ID_ANY. For example, C2/ANY/ANY placed before
            // C2/20/10 would hide the later row from a lookup that takes the first match.
            const bool shadows = p.manufacturerId == e.manufacturerId &&
                                 (p.memoryType == FLASH_ID_ANY || p.memoryType == e.memoryType) &&
                                 (p.capacityId == FLASH_ID_ANY || p.capacityId == e.capacityId);
            EXPECT_FALSE(shadows) << earlier << " shadows " << row;
        }
    }
}

// LookupFlashKind reads the three globals, not arguments, so every case sets all three first.
TEST(LookupFlashKind, RowsWildcardsAndNotFound) {
    struct Case {
        uint8_t m, t, c;
        FlashKind kind;
    };
    for (Case k :
         {Case{0xC2, 0x20, 0x10, 1}, Case{0x9D, 0x20, 0x42, 8}, Case{0x9D, 0x7B, 0xFF, 8},
          Case{0xBF, 0x48, 0x00, 3}, Case{0xEF, 0x30, 0x12, 0}, Case{0x00, 0x00, 0x00, 0},
          Case{0xFF, 0xFF, 0xFF, 0}, Case{0xC8, 0x40, 0x13, 13}, Case{0xC2, 0x20, 0xFF, 0}}) {
        g_flashMfrId = k.m;
        g_flashTypeId = k.t;
        g_flashCapId = k.c;
        // 9D 20 42 and 9D 7B FF both give 8, so that manufacturer's row matches loosely. C2 20 10
        // gives 1 but C2 20 FF gives 0, so that row needs the exact capacity. All-zero and all-FF
        // ids find nothing.
        EXPECT_EQ(LookupFlashKind(), k.kind) << Hex({k.m, k.t, k.c});
    }
}

TEST_F(CameraTest, ReadFlashIdRegisterProtocol) {
    camera->controller.flash.Fit(sim::parts::kC22010);
    camera->controller.SetRegister(0x1091, 0); // left selected by an earlier read
    EXPECT_EQ(device.ReadFlashId(FLASH_CMD_RDID, 0, 2), 1);
    // The trace goes: 0x1080=1 enables the master and 0x1091=0 selects. A send writes the byte to
    // 0x1082, starts it with 0x1081=1 and polls 0x1084 for done. A receive clears 0x1083, starts
    // with 0x1081=2, polls, then reads 0x1083. No deselect is written; 0x1080=0 ends the command.
    EXPECT_EQ(RegisterLines(*camera),
              (Lines{"W1080=01", "W1091=00", "W1082=9F", "W1081=01", "R1084=01", "W1083=00",
                     "W1081=02", "R1084=01", "R1083=C2",             //
                     "W1083=00", "W1081=02", "R1084=01", "R1083=20", //
                     "W1083=00", "W1081=02", "R1084=01", "R1083=10", "W1080=00"}));
    // The ids read land in the globals, so the lookup afterwards finds kind 1 with no further
    // input.
    EXPECT_EQ(LookupFlashKind(), 1);
}

TEST_F(CameraTest, ReadFlashIdSkipsOneContinuationByte) {
    sim::FlashPart twice = sim::parts::kPmc9D2010;
    twice.rdid = sim::Id(0x7F, 0x7F, 0x9D, 0x20);
    for (const sim::FlashPart& part : {sim::parts::kPmc9D2010, twice}) {
        camera->controller.flash.Fit(part);
        camera->ClearTrace();
        device.ReadFlashId(FLASH_CMD_RDID, 0, 2);
        // Both parts get four receives, one more than the three of a plain read, because one
        // leading byte is skipped and replaced.
        EXPECT_EQ(SpiFrames(*camera), (Lines{"EN1", "9F r r r r", "EN0"}));
    }
    // Only the first 0x7F is skipped; the second stays as the manufacturer.
    EXPECT_EQ(Hex({g_flashMfrId, g_flashTypeId, g_flashCapId}), "7F 9D 20");
    EXPECT_EQ(LookupFlashKind(), FLASH_KIND_UNKNOWN);
}

// Three dummy bytes follow 0x90 and two bytes come back. The missing capacity is set to FF.
TEST_F(CameraTest, TwoByteReadsSendDummiesAndSetCapacityFF) {
    camera->controller.flash.Fit(sim::parts::kSstBF48);
    device.ReadFlashId(FLASH_CMD_REMS, 3, 1);
    EXPECT_EQ(SpiFrames(*camera), (Lines{"EN1", "90 00 00 00 r r", "EN0"}));
    EXPECT_EQ(Hex({g_flashMfrId, g_flashTypeId, g_flashCapId}), "BF 48 FF");
}

TEST_F(CameraTest, FailedReceivesKeepTheEarlierIds) {
    camera->controller.flash.Fit(sim::parts::kC22010);
    device.ReadFlashId(FLASH_CMD_RDID, 0, 2);
    camera->Unplug();
    EXPECT_EQ(device.ReadFlashId(FLASH_CMD_RDID, 0, 2), 1);
    // The receives after the unplug fail, and the globals keep the ids from the first read instead
    // of taking garbage.
    EXPECT_EQ(Hex({g_flashMfrId, g_flashTypeId, g_flashCapId}), "C2 20 10");
}

// Every part of the simulated parts table: the kind it is identified as, the identification
// commands that took, and the erase it gets. The controller's own kind register (row 8:
// 0x05F0) holds 0x42 to show when it was consulted.
struct PartCase {
    const char* name;
    sim::FlashPart part;
    // 0x42 means the kind came from the controller's register, not from the table.
    FlashKind kind;
    // The opcodes sent during identification, in order.
    Lines idOpcodes;
    Lines eraseFrames; // the erase's own frames, before its busy wait
};

class EveryPart : public CameraTest, public ::testing::WithParamInterface<PartCase> {
protected:
    void SetUp() override {
        // Chip row 8 points the fallback at register 0x05F0.
        g_chipIndex = 8;
        camera->controller.SetRegister(0x05F0, 0x42);
        camera->controller.flash.Fit(GetParam().part);
        // Flash is cleared to 0x00, so the all-0xFF check after erasing proves the erase reached
        // every byte.
        std::fill(camera->controller.flash.memory.begin(), camera->controller.flash.memory.end(),
                  0x00);
    }
};

TEST_P(EveryPart, IdentifiesAndErases) {
    const PartCase& c = GetParam();
    EXPECT_EQ(device.IdentifyFlash(), c.kind);
    EXPECT_EQ(SpiOpcodes(*camera), c.idOpcodes);
    // Only the fallback can produce 0x42, so identification must end on the register read exactly
    // when that kind is expected.
    const bool fallback = c.kind == 0x42;
    EXPECT_EQ(RegisterLines(*camera).back() == "R05F0=42", fallback);

    camera->ClearTrace();
    EXPECT_EQ(device.EraseFlash(), 1);
    Lines frames = SpiFrames(*camera);
    // Drop the identification in front and the busy wait behind.
    auto last = std::find(frames.rbegin(), frames.rend(), "EN1");
    ASSERT_NE(last, frames.rend());
    auto erase = last.base() - 1;
    auto wait = std::find_if(erase, frames.end(),
                             [](const std::string& f) { return f.rfind("05", 0) == 0; });
    EXPECT_EQ(Lines(erase + 1, wait), c.eraseFrames);
    // The master is switched off at the end, even after the busy wait.
    EXPECT_EQ(frames.back(), "EN0");
    EXPECT_TRUE(std::all_of(camera->controller.flash.memory.begin(),
                            camera->controller.flash.memory.end(),
                            [](uint8_t b) { return b == 0xFF; }));
    // The busy wait ran until the part went idle.
    EXPECT_FALSE(camera->controller.flash.IsBusy());
}

const Lines kRdid{"9F"};
// When 9F finds no known kind, identification tries 15, 90 and AB in that order.
const Lines kRereads{"9F", "15", "90", "AB"};
const Lines kErase60{"06.", "60."};
const Lines kEraseC7{"06.", "C7."};
// SST parts get 50 and a status write of 0 before the write enable and the 60 erase.
const Lines kEraseSst{"50.", "01 00.", "06.", "60."};

// The two GD parts fall back only after all rereads. The unknown and silent parts fall back after
// 9F alone.
INSTANTIATE_TEST_SUITE_P(
    Table, EveryPart,
    ::testing::Values(PartCase{"C22010", sim::parts::kC22010, 1, kRdid, kErase60},
                      PartCase{"C22210", sim::parts::kC22210, 1, kRdid, kErase60},
                      PartCase{"C22013", sim::parts::kC22013, 1, kRdid, kErase60},
                      PartCase{"Atmel1F6501", sim::parts::kAtmel1F6501, 4, kRdid, kErase60},
                      PartCase{"Pmc9D20", sim::parts::kPmc9D2010, 8, kRdid, kEraseC7},
                      PartCase{"Pmc9D7B", sim::parts::kPmc9D7B, 8, kRdid, kEraseC7},
                      PartCase{"Pmc9D10", sim::parts::kPmc9D10, 8, kRdid, kEraseC7},
                      PartCase{"SstBF48", sim::parts::kSstBF48, 3, kRdid, kEraseSst},
                      PartCase{"Esmt8C3010", sim::parts::kEsmt8C3010, 12, kRdid, kErase60},
                      PartCase{"GdC84010", sim::parts::kGdC84010, 0x42, kRereads, kErase60},
                      PartCase{"GdC84013", sim::parts::kGdC84013, 0x42, kRereads, kErase60},
                      PartCase{"WinbondEF3010", sim::parts::kWinbondEF3010, 7, kRdid, kEraseC7},
                      PartCase{"WinbondEF3011", sim::parts::kWinbondEF3011, 7, kRdid, kEraseC7},
                      PartCase{"St202011", sim::parts::kSt202011, 2, kRdid, kEraseC7},
                      PartCase{"E04011", sim::parts::kE04011, 15, kRdid, kErase60},
                      PartCase{"Unknown", sim::parts::kUnknown1C3110, 0x42, kRdid, kErase60},
                      PartCase{"Silent", sim::parts::kSilent, 0x42, kRdid, kErase60}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, RereadStopsAtTheFirstKnownAnswer) {
    sim::FlashPart part = sim::parts::kGdC84010;
    part.id15 = sim::Id(0x9D, 0x7B);
    camera->controller.flash.Fit(part);
    // 0x15 answering 9D 7B matches kind 8 (9D 7B FF above), so 90 and AB are never sent.
    EXPECT_EQ(device.IdentifyFlash(), 8);
    EXPECT_EQ(SpiOpcodes(*camera), (Lines{"9F", "15"}));
    part.id15 = {};
    part.rems = sim::Id(0xBF, 0x48);
    camera->controller.flash.Fit(part);
    camera->ClearTrace();
    // With 0x15 silent, 0x90 answering BF 48 ends the search before AB.
    EXPECT_EQ(device.IdentifyFlash(), FLASH_KIND_SST);
    EXPECT_EQ(SpiOpcodes(*camera), (Lines{"9F", "15", "90"}));
}

// The controller's kind register decides when the table does not; its value picks the erase.
struct FallbackCase {
    const char* name;
    int value; // negative: the read fails
    FlashKind kind;
    Lines eraseOpcodes;
};

class ControllerKind : public CameraTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(ControllerKind, ChoosesTheErase) {
    const FallbackCase& c = GetParam();
    // Row 0 takes the fallback kind from 0x03C5 instead of 0x05F0.
    g_chipIndex = 0; // row 0 keeps its kind at 0x03C5
    camera->controller.flash.Fit(sim::parts::kUnknown1C3110);
    if (c.value >= 0) camera->controller.SetRegister(0x03C5, static_cast<uint8_t>(c.value));
    // Identification is 25 requests; the 26th reads the kind register.
    if (c.value < 0) camera->FailAt(25, E_FAIL);
    EXPECT_EQ(device.EraseFlash(), 1);
    const Lines regs = RegisterLines(*camera);
    // A failed register read appears in the trace with "!" instead of a value.
    const std::string read = c.value < 0 ? "R03C5!" : "R03C5=" + Hex({uint8_t(c.value)});
    EXPECT_NE(std::find(regs.begin(), regs.end(), read), regs.end());
    const Lines ops = SpiOpcodes(*camera);
    const auto wait = std::find(ops.begin(), ops.end(), "05");
    // The first opcode, 9F, is identification, so the erase opcodes start at the second and run up
    // to the busy wait's 05.
    EXPECT_EQ(Lines(ops.begin() + 1, wait), c.eraseOpcodes);
}

// Kind 10 selects C7, kind 3 the SST sequence, and 0 selects 60. A failed read gives kind 0xFF,
// which also erases with 60.
INSTANTIATE_TEST_SUITE_P(Table, ControllerKind,
                         ::testing::Values(FallbackCase{"Zero", 0, 0, {"06", "60"}},
                                           FallbackCase{"Ten", 10, 10, {"06", "C7"}},
                                           FallbackCase{"Sst", 3, 3, {"50", "01", "06", "60"}},
                                           FallbackCase{"Unreadable", -1, 0xFF, {"06", "60"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, WaitSpiTransferAtItsLimit) {
    sim::Controller& c = camera->controller;
    c.WriteRegister(0x1080, 1);
    c.spiDonePolls = 50;
    c.WriteRegister(0x1081, 1);
    // Done shows on the 50th poll, after 49 sleeps, so 50 polls is the limit that still succeeds.
    EXPECT_EQ(device.WaitSpiTransfer(), 1);
    EXPECT_EQ(clock.clock.SleepCount(), 49u);

    c.spiDonePolls = 51;
    c.WriteRegister(0x1081, 1);
    // The clock and trace are reset so the counts cover only the second wait.
    clock.clock.Reset();
    camera->ClearTrace();
    EXPECT_EQ(device.WaitSpiTransfer(), 0);
    EXPECT_EQ(clock.clock.SleepCount(), 50u);
    EXPECT_EQ(clock.clock.SleptMs(), 50u);
    // At 51 polls it gives up after 50 misses, sleeping 1 ms after each, and returns 0.
    EXPECT_EQ(RegisterLines(*camera), Lines(50, "R1084=00"));
}

TEST_F(CameraTest, WaitSpiTransferCountsFailedReadsAsMisses) {
    camera->Unplug();
    EXPECT_EQ(device.WaitSpiTransfer(), 0);
    // Failed register reads count as misses: still 50 sleeps, then 0.
    EXPECT_EQ(clock.clock.SleepCount(), 50u);
}

TEST_F(CameraTest, WaitFlashIdleReselectsUntilIdle) {
    camera->controller.WriteRegister(0x1080, 1);
    camera->controller.flash.StayBusyFor(3);
    EXPECT_EQ(device.WaitFlashIdle(), 1);
    // Without a deselect the first status read goes on, so from the second pass on the opcode
    // byte is a status read too: three reads take two passes.
    EXPECT_EQ(SpiFrames(*camera), (Lines{"05 r", "05 r", "05 r."}));
    EXPECT_EQ(clock.clock.SleepCount(), 2u);
    // Register 0x1091 ends at 1 after the part goes idle.
    EXPECT_EQ(camera->controller.Register(0x1091), 1);
}

TEST_F(CameraTest, WaitFlashIdleGivesUpAfterTheBusyLimit) {
    camera->controller.WriteRegister(0x1080, 1);
    camera->controller.flash.StayBusyFor(1 << 30);
    EXPECT_EQ(device.WaitFlashIdle(), 0);
    // It gives up after 10000 status reads and sleeps.
    EXPECT_EQ(clock.clock.SleepCount(), 10000u);
    const Lines ops = SpiOpcodes(*camera);
    EXPECT_EQ(ops.size(), 10000u);
    // On give-up, 0x1091 is left at 0, unlike the idle case.
    EXPECT_EQ(camera->controller.Register(0x1091), 0);
}

TEST_F(CameraTest, WaitFlashIdleStopsAtTheFirstFailure) {
    camera->controller.WriteRegister(0x1080, 1);
    camera->controller.spiDonePolls = 0; // the RDSR byte never completes
    EXPECT_EQ(device.WaitFlashIdle(), 0);
    EXPECT_EQ(SpiFrames(*camera), (Lines{"05"}));
    // The single unfinished byte uses the 50 sleeps of one transfer wait. The status is never
    // received and the wait returns 0 at once.
    EXPECT_EQ(clock.clock.SleepCount(), 50u);
}

TEST(EraseFlash, WithoutACameraStillReportsDone) {
    rt::ScopedVirtualClock clock;
    CXuDevice device;
    // EraseFlash returns 1 even with no camera to send to.
    EXPECT_EQ(device.EraseFlash(), 1);
}

TEST_F(CameraTest, EraseRunsEveryStepEvenWhenTransfersNeverComplete) {
    g_chipIndex = 8; // its kind register holds 0: the ids read as zeros fall back to 0x60
    camera->controller.spiDonePolls = 0;
    // It reports 1 although no transfer completed.
    EXPECT_EQ(device.EraseFlash(), 1);
    // Untested: every byte is still sent; the busy wait stops at its first failed transfer.
    EXPECT_EQ(SpiFrames(*camera),
              (Lines{"EN1", "9F r r r", "EN0", "EN1", "06.", "60.", "05", "EN0"}));
}

} // namespace
