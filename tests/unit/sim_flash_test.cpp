// The simulated controller and flash must behave like the hardware the updater relies on, or the
// link tests prove nothing: SPI master timing, command framing, latch, busy and protection.
#include "sim/controller.h"
#include "sim/factory_camera.h"
#include "support/camera_fixture.h"

#include <sstream>

namespace {

// Drives the controller's registers the way a host does, one access at a time.
struct Host {
    sim::Controller c;
    void W(uint16_t address, uint8_t value) { ASSERT_TRUE(c.WriteRegister(address, value)); }
    uint8_t R(uint16_t address) {
        uint8_t v = 0xEE;
        EXPECT_TRUE(c.ReadRegister(address, &v));
        return v;
    }
    void Select() { W(0x1091, 0); }
    void Deselect() { W(0x1091, 1); }
    void Send(uint8_t b) {
        W(0x1082, b);
        W(0x1081, 1);
        R(0x1084);
    }
    uint8_t Receive() {
        W(0x1083, 0);
        W(0x1081, 2);
        R(0x1084);
        return R(0x1083);
    }
    void Command(std::initializer_list<uint8_t> bytes) {
        Select();
        for (uint8_t b : bytes) Send(b);
        Deselect();
    }
    uint8_t Status() {
        Select();
        Send(0x05);
        const uint8_t s = Receive();
        Deselect();
        return s;
    }
    Host() { W(0x1080, 1); }
};

TEST(SimSpiMaster, DoneShowsOnTheConfiguredPollAndRxLandsThen) {
    Host h;
    h.c.spiDonePolls = 3;
    h.c.flash.Fit(sim::parts::kC22010);
    h.Select();
    h.Send(0x9F); // the done bit of this send is reached after three polls
    h.R(0x1084);
    EXPECT_EQ(h.R(0x1084), 1);
    h.W(0x1083, 0);
    h.W(0x1081, 2);
    EXPECT_EQ(h.R(0x1084), 0);
    EXPECT_EQ(h.R(0x1083), 0x00); // not there before the transfer completes
    EXPECT_EQ(h.R(0x1084), 0);
    EXPECT_EQ(h.R(0x1084), 1);
    EXPECT_EQ(h.R(0x1083), 0xC2);
    EXPECT_EQ(h.R(0x1084), 1); // stays done until the next start
}

TEST(SimSpiMaster, TransfersNeverCompleteWhenDisabledOrNeverDone) {
    Host h;
    h.W(0x1080, 0);
    h.W(0x1081, 1);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(h.R(0x1084), 0);
    h.W(0x1080, 1);
    h.c.spiDonePolls = 0;
    h.W(0x1081, 1);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(h.R(0x1084), 0);
}

// The bytes between a select and the next deselect are one command; only turning the master off
// deselects as well. Steps: "S" chip select low, "D" high, "off"/"on" the master, hex bytes sent.
struct FramingCase {
    const char* name;
    const char* steps;
    const char* executed; // opcodes that took effect
    bool erased;
};

class SimFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(SimFraming, OneCommandPerSelection) {
    const FramingCase& c = GetParam();
    Host h;
    h.c.flash.memory[0x1234] = 0x00;
    std::istringstream steps(c.steps);
    for (std::string step; steps >> step;) {
        if (step == "S")
            h.Select();
        else if (step == "D")
            h.Deselect();
        else
            step == "off"  ? h.W(0x1080, 0)
            : step == "on" ? h.W(0x1080, 1)
                           : h.Send(static_cast<uint8_t>(std::stoul(step, nullptr, 16)));
    }
    const auto& executed = h.c.flash.Executed();
    EXPECT_EQ(Hex({executed.begin(), executed.end()}), c.executed);
    EXPECT_EQ(h.c.flash.memory[0x1234] == 0xFF, c.erased);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimFraming,
    ::testing::Values(FramingCase{"EnableThenErase", "S 06 D S 60 D", "06 60", true},
                      FramingCase{"NoDeselectAfterTheEnable", "S 06 S 60 D", "06", false},
                      FramingCase{"MasterOffDeselects", "S 06 off on S 60 D", "06 60", true},
                      FramingCase{"EraseWithAByteMore", "S 06 D S 60 00 D", "06", false},
                      FramingCase{"NothingBeforeTheDeselect", "S 06 D S 60", "06", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimSpiMaster, ASecondSelectGoesOnWithTheRunningCommand) {
    Host h;
    h.c.flash.Fit(sim::parts::kC22010);
    h.Select();
    h.Send(0x9F);
    EXPECT_EQ(h.Receive(), 0xC2);
    h.Select(); // no rising edge: the identification goes on
    EXPECT_EQ(h.Receive(), 0x20);
    h.W(0x1080, 0); // released with the chip select still written low
    h.W(0x1080, 1);
    h.Send(0x9F); // taken back: a fresh command
    EXPECT_EQ(h.Receive(), 0xC2);
    h.Deselect();
}

TEST(SimFlash, IdentificationAnswersUnknownCommandsAndContinuation) {
    Host h;
    h.c.flash.Fit(sim::parts::kPmc9D2010);
    auto read = [&](uint8_t opcode, int dummies, int count) {
        h.Select();
        h.Send(opcode);
        for (int i = 0; i < dummies; ++i) h.Send(0);
        std::vector<uint8_t> bytes;
        for (int i = 0; i < count; ++i) bytes.push_back(h.Receive());
        h.Deselect();
        return Hex(bytes);
    };
    EXPECT_EQ(read(0x9F, 0, 4), "7F 9D 20 10");
    EXPECT_EQ(read(0x90, 3, 2), "9D 05");
    EXPECT_EQ(read(0xAB, 3, 2), "05 05");
    EXPECT_EQ(read(0x15, 0, 2), "FF FF"); // this part does not know 0x15
    EXPECT_EQ(read(0x42, 0, 2), "FF FF");
}

TEST(SimFlash, WriteEnableLatchGuardsEraseAndIsClearedWhenItEnds) {
    Host h;
    h.c.flash.memory[0x1234] = 0x00;
    h.Command({0x60});
    EXPECT_EQ(h.c.flash.memory[0x1234], 0x00); // no latch: ignored
    h.Command({0x06});
    EXPECT_EQ(h.Status(), sim::kStatusWel);
    h.Command({0x04}); // write disable
    EXPECT_EQ(h.Status(), 0);
    h.Command({0x06});
    h.Command({0x60});
    EXPECT_EQ(h.c.flash.memory[0x1234], 0xFF);
    // Busy for three status reads, shifted out within one selection, then idle and unlatched.
    h.Select();
    h.Send(0x05);
    std::vector<uint8_t> reads;
    for (int i = 0; i < 5; ++i) reads.push_back(h.Receive());
    h.Deselect();
    EXPECT_EQ(Hex(reads), "03 03 03 00 00");
}

TEST(SimFlash, BusyPartIgnoresAllButStatusReads) {
    Host h;
    h.c.flash.Fit(sim::parts::kC22010);
    h.c.flash.eraseBusyReads = 2;
    h.Command({0x06});
    h.Command({0x60});
    h.Command({0x06}); // ignored while busy
    h.Select();
    h.Send(0x9F);
    EXPECT_EQ(h.Receive(), 0xFF);
    h.Deselect();
    uint8_t block[8];
    h.c.ReadFlash8(0, block); // the controller's own read is ignored too
    EXPECT_EQ(Hex({block, block + 8}), "FF FF FF FF FF FF FF FF");
    EXPECT_EQ(h.Status(), 0x03);
    EXPECT_EQ(h.Status(), 0x03);
    EXPECT_EQ(h.Status(), 0x00); // the write enable during busy did not take
}

TEST(SimFlash, ProgramKeepsThePartBusyForItsStatusReads) {
    Host h;
    h.c.flash.programBusyReads = 2;
    h.Command({0x06});
    h.Command({0x02, 0x00, 0x00, 0x10, 0xAA});
    h.Select();
    h.Send(0x03); // ignored while busy
    for (uint8_t b : {0x00, 0x00, 0x10}) h.Send(b);
    EXPECT_EQ(h.Receive(), 0xFF);
    h.Deselect();
    EXPECT_EQ(h.Status(), 0x03);
    EXPECT_EQ(h.Status(), 0x03);
    EXPECT_EQ(h.Status(), 0x00); // done, and the latch cleared
    // The controller's own transfers wait for the part as its firmware does.
    const uint8_t block[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    h.c.WriteFlash8(0x20, block);
    h.c.WriteFlash8(0x28, block);
    uint8_t out[8];
    h.c.ReadFlash8(0x28, out);
    EXPECT_EQ(Hex({out, out + 8}), "01 02 03 04 05 06 07 08");
    EXPECT_EQ(h.c.flash.memory[0x10], 0xAA);
    EXPECT_EQ(h.c.flash.memory[0x20], 0x01);
}

TEST(SimFlash, ProgramOnlyClearsBitsAndNeedsItsOwnLatch) {
    sim::Controller c;
    const uint8_t first[8] = {0xF0, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t second[8] = {0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    c.WriteFlash8(0x10008, first);
    c.WriteFlash8(0x10008, second);
    uint8_t out[8];
    c.ReadFlash8(0x10008, out);
    EXPECT_EQ(Hex({out, out + 8}), "00 F0 FF FF FF FF FF 00");
    EXPECT_FALSE(c.flash.WriteEnabled());
    // A 64 KiB part sees only the low 16 address bits.
    c.flash.Fit(sim::parts::kC22010);
    c.WriteFlash8(0x10010, first);
    EXPECT_EQ(c.flash.memory[0x0010], 0xF0);
}

TEST(SimFlash, BlockProtectGuardsEraseAndTheUpperArray) {
    sim::Controller c;
    c.flash.Fit(sim::parts::kC22010); // BP0-1: 1 guards the top quarter, 3 everything
    c.flash.protection = 0x04;
    const uint8_t zeros[8] = {};
    c.WriteFlash8(0xC000, zeros);
    c.WriteFlash8(0xBFF8, zeros);
    EXPECT_EQ(c.flash.memory[0xC000], 0xFF);
    EXPECT_EQ(c.flash.memory[0xBFF8], 0x00);
    Host h;
    h.c.flash.Fit(sim::parts::kC22010);
    h.c.flash.protection = 0x04;
    h.c.flash.memory[0] = 0;
    h.Command({0x06});
    h.Command({0x60});
    EXPECT_EQ(h.c.flash.memory[0], 0x00);
    EXPECT_FALSE(h.c.flash.WriteEnabled());
}

// Whether a status write of 0 reaches a factory-protected part, by the part's unlock command,
// the wiring of the write-protect pin and what drives it.
struct StatusWriteCase {
    const char* name;
    sim::FlashPart part;
    std::vector<std::vector<uint8_t>> unlock; // commands before the status write
    bool inverted;
    uint8_t oe, data; // GPIO 3 drive
    bool written;
};

class SimStatusWrite : public ::testing::TestWithParam<StatusWriteCase> {};

TEST_P(SimStatusWrite, NeedsItsUnlockAndTheWriteProtectPinHigh) {
    const StatusWriteCase& p = GetParam();
    Host h;
    h.c.flash.Fit(p.part);
    h.c.flash.ProtectAsFromFactory();
    h.c.wp = {3, p.inverted, true};
    h.c.gpioLevels = p.inverted ? 0x08 : 0x00;
    h.W(0x1007, p.oe);
    h.W(0x1006, p.data);
    for (const auto& command : p.unlock) {
        h.Select();
        for (uint8_t b : command) h.Send(b);
        h.Deselect();
    }
    h.Command({0x01, 0x00});
    EXPECT_EQ(h.c.flash.protection == 0, p.written);
    // A status write keeps the part busy for a status read; an SST part writes at once.
    const int busy = p.written && !p.part.sst ? sim::kStatusBusy : 0;
    EXPECT_EQ(h.Status() & sim::kStatusBusy, busy);
    if (p.written) {
        EXPECT_FALSE(h.c.flash.WriteEnabled()); // cleared when the write ends
    }
}

const sim::FlashPart kMx = sim::parts::kC22010;
const sim::FlashPart kSst = sim::parts::kSstBF48;

INSTANTIATE_TEST_SUITE_P(
    Table, SimStatusWrite,
    ::testing::Values(
        StatusWriteCase{"PinDrivenHigh", kMx, {{0x06}}, false, 0x08, 0x08, true},
        StatusWriteCase{"PinPulledLow", kMx, {{0x06}}, false, 0x00, 0xFF, false},
        StatusWriteCase{"PinDrivenLow", kMx, {{0x06}}, false, 0x08, 0xF7, false},
        StatusWriteCase{"OtherPinDriven", kMx, {{0x06}}, false, 0x10, 0x10, false},
        StatusWriteCase{"NoLatch", kMx, {}, false, 0x08, 0x08, false},
        StatusWriteCase{"InverterDrivenLow", kMx, {{0x06}}, true, 0x08, 0x00, true},
        StatusWriteCase{"InverterPulledHigh", kMx, {{0x06}}, true, 0x00, 0x00, false},
        StatusWriteCase{"SstWithEwsr", kSst, {{0x06}, {0x50}}, false, 0x08, 0x08, true},
        StatusWriteCase{"SstWithoutEwsr", kSst, {{0x06}}, false, 0x08, 0x08, false},
        StatusWriteCase{
            "SstEwsrNotDirectlyBefore", kSst, {{0x50}, {0x05, 0x00}}, false, 0x08, 0x08, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimFlash, ChipEraseOpcodesAsThePartAccepts) {
    for (uint8_t opcode : {0x60, 0xC7}) {
        Host h;
        h.c.flash.Fit(sim::parts::kSt202011);
        h.c.flash.memory[5] = 0;
        h.Command({0x06});
        h.Command({opcode});
        EXPECT_EQ(h.c.flash.memory[5], opcode == 0xC7 ? 0xFF : 0x00) << int(opcode);
    }
}

TEST(SimController, GpioInputsReadDriveOrWiredLevel) {
    Host h;
    h.c.gpioLevels = 0xA0;
    h.W(0x1007, 0x0F);
    h.W(0x1006, 0x5A);
    EXPECT_EQ(h.R(0x1005), 0xAA); // outputs 0-3 read their data, inputs 4-7 their levels
    h.W(0x1005, 0x00);            // read-only
    EXPECT_EQ(h.R(0x1005), 0xAA);
}

TEST(SimController, AnswersOnlyTheRegistersItHas) {
    BoundCamera b;
    uint8_t value = 0x5A;
    EXPECT_EQ(b.device.ReadAsicRegister(0x1234, &value), sim::kStallStatus);
    EXPECT_EQ(b.device.WriteAsicRegister(0x05F4, 1), sim::kStallStatus);
    EXPECT_EQ(value, 0x5A);
    for (uint16_t stored : {0x05F3, 0x05F5, 0x05F8, 0x05F9, 0x05FA, 0x05FB, 0x17C1, 0x17C2, 0x1185,
                            0x100A, 0x03C5, 0x031D, 0x0530, 0x05F0, 0x05E0, 0x0690}) {
        EXPECT_EQ(b.device.WriteAsicRegister(stored, 0x3C), 0) << stored;
        EXPECT_EQ(b.device.ReadAsicRegister(stored, &value), 0) << stored;
        EXPECT_EQ(value, 0x3C) << stored;
    }
    EXPECT_EQ(b.device.WriteAsicRegister(0x1073, 0), 0);
    EXPECT_EQ(b.camera->controller.RestartCount(), 1);
}

TEST(FactoryCameraSetUp, LeavesTheFactoryState) {
    auto camera = sim::FactoryCamera();
    const sim::Controller& c = camera->controller;
    EXPECT_EQ(c.chipId, 0x16);
    EXPECT_EQ(Hex({c.memory.begin() + 0xDFF8, c.memory.begin() + 0xE000}),
              "37 30 32 52 30 01 30 00");
    EXPECT_EQ(std::string(c.flash.Part().name), "C2 20 10");
    EXPECT_EQ(c.flash.memory.size(), 0x10000u);
    EXPECT_EQ(c.flash.memory[0x5834], 0x52);
    EXPECT_EQ(c.flash.protection, 0x8C);
    EXPECT_FALSE(c.WpPinHigh());
    EXPECT_EQ(c.Register(0x05F0), 1);
}

} // namespace
