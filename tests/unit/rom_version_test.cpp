// Controller identification: which record wins, and the register probes that tell apart the
// models sharing a record.
#include "link/chip_table.h"
#include "support/camera_fixture.h"

#include <cstring>
#include <set>

namespace {

using Lines = std::vector<std::string>;

// Register accesses only (the memory reads of the scan left out).
Lines Registers(const sim::Camera& camera) {
    // Keeps only register reads and writes, whose lines begin with R or W.
    Lines out;
    for (const std::string& line : RegisterLines(camera))
        if (line[0] == 'R' || line[0] == 'W') out.push_back(line);
    return out;
}

// The controller-memory addresses the scan read, in order.
std::vector<unsigned> MemoryReads(const sim::Camera& camera) {
    // Selector-4 sets carry the memory address low byte first, so each one gives one address that
    // the scan read.
    std::vector<unsigned> out;
    for (const sim::Request& r : camera.Trace())
        if (r.selector == 4 && r.IsSet()) out.push_back(r.sent[0] | r.sent[1] << 8);
    return out;
}

// Checks the table's shape: six distinct version addresses, every row at one of them, a
// five-character code ending in '0', a sub-version of at least 1, and subVersionAtLeast and
// padSetup of 0 or 1.
TEST(ChipTable, Invariants) {
    const std::set<uint16_t> addresses(std::begin(g_romVersionAddresses),
                                       std::end(g_romVersionAddresses));
    EXPECT_EQ(addresses.size(), 6u);
    for (int row = 0; row < CHIP_TABLE_ROWS; ++row) {
        const ChipRomEntry& e = g_chipTable[row];
        EXPECT_TRUE(addresses.count(e.versionAddress)) << row;
        EXPECT_EQ(std::strlen(e.romCode), 5u) << row;
        EXPECT_EQ(e.romCode[4], '0') << row;
        EXPECT_GE(e.subVersion, 1) << row;
        EXPECT_LE(e.subVersionAtLeast, 1) << row;
        EXPECT_LE(e.padSetup, 1) << row;
    }
    // Row 21 is row 20's twin, reached only through the probe.
    const ChipRomEntry& a = g_chipTable[20];
    const ChipRomEntry& b = g_chipTable[21];
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    // The probes' target rows carry the codes they rewrite to.
    EXPECT_STREQ(g_chipTable[CHIP_ROW_750R].romCode, "750R0");
    EXPECT_STREQ(g_chipTable[CHIP_ROW_760R].romCode, "760R0");
    // No two rows at one address can both take the same record unless one shadows the other
    // on purpose: the lower row wins, so a later duplicate would be dead.
    for (int i = 0; i < CHIP_TABLE_ROWS; ++i)
        for (int j = i + 1; j < CHIP_TABLE_ROWS; ++j) {
            const ChipRomEntry& x = g_chipTable[i];
            const ChipRomEntry& y = g_chipTable[j];
            // Rows count as duplicates when the address, the first four code characters and the
            // sub-version agree; subVersionAtLeast is not compared.
            const bool same = x.versionAddress == y.versionAddress &&
                              std::memcmp(x.romCode, y.romCode, 4) == 0 &&
                              x.subVersion == y.subVersion;
            EXPECT_TRUE(!same || (i == 20 && j == 21)) << i << " " << j;
        }
}

struct Record {
    uint16_t address;
    const char* code;
    uint8_t sub;
};

struct ScanCase {
    const char* name;
    std::vector<Record> records;
    int result;
    int row;                         // g_chipIndex afterwards (starts at 7)
    std::vector<unsigned> addresses; // memory reads made
};

class Scan : public CameraTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(Scan, PicksTheFirstMatchingAddressThenRow) {
    const ScanCase& c = GetParam();
    for (const Record& r : c.records)
        camera->controller.PutRomRecord(r.address, r.code, r.sub, '0');
    // g_chipIndex starts at 7 and out is filled with 0xEE, so a failed scan shows by leaving both
    // untouched.
    g_chipIndex = 7;
    uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(device.ReadRomVersionRecord(out), c.result);
    EXPECT_EQ(g_chipIndex, c.row);
    EXPECT_EQ(MemoryReads(*camera), c.addresses);
    if (c.result) {
        // out is the 8-byte record at the address that matched, which is the last one read; byte 5
        // is the sub-version.
        EXPECT_EQ(out[5], camera->controller.memory[c.addresses.back() + 5]);
        EXPECT_EQ(std::memcmp(out, &camera->controller.memory[c.addresses.back()], 8), 0);
    } else {
        EXPECT_EQ(out[0], 0xEE);
    }
}

// The scan reads the addresses in this order and stops at the first whose record matches a row.
// The shorter lists are the prefixes that end at 0x9FF8, 0xDFF8 and 0xBFF8.
const std::vector<unsigned> kAll{0x9FF8, 0xD2B2, 0xDFF8, 0xBFF8, 0xC7F8, 0xAFF8};
const std::vector<unsigned> kTo9F{0x9FF8};
const std::vector<unsigned> kToDF{0x9FF8, 0xD2B2, 0xDFF8};
const std::vector<unsigned> kToBF{0x9FF8, 0xD2B2, 0xDFF8, 0xBFF8};

// Codes match regardless of letter case, and the sub-version is compared unsigned, so 0x80 still
// takes row 1. 709R with sub-version 1 takes row 2, with 2 or 5 takes row 3, and with 0 matches
// nothing. A row needs its own address: 702R matches at 0xDFF8 but not at 0xBFF8, and 706R at
// 0xBFF8 takes row 13. A failed scan reads all six addresses and leaves row 7.
INSTANTIATE_TEST_SUITE_P(
    Table, Scan,
    ::testing::Values(
        ScanCase{"LetterCaseIgnored", {{0xDFF8, "702r", 1}}, 1, 8, kToDF},
        ScanCase{"EqualSubVersion", {{0x9FF8, "709R", 1}}, 1, 2, kTo9F},
        ScanCase{"AtLeastSubVersion", {{0x9FF8, "709R", 2}}, 1, 3, kTo9F},
        ScanCase{"AboveAtLeast", {{0x9FF8, "709R", 5}}, 1, 3, kTo9F},
        ScanCase{"SubVersionZeroNowhere", {{0x9FF8, "709R", 0}}, 0, 7, kAll},
        ScanCase{"UnsignedSubVersion", {{0x9FF8, "704R", 0x80}}, 1, 1, kTo9F},
        ScanCase{"EarlierAddressWins", {{0xBFF8, "701R", 1}, {0x9FF8, "703R", 1}}, 1, 0, kTo9F},
        ScanCase{"LowerRowWins", {{0xDFF8, "705R", 3}}, 1, 6, kToDF},
        ScanCase{"SameCodeOtherAddress", {{0xBFF8, "706R", 2}}, 1, 13, kToBF},
        ScanCase{"CodeAtAnotherModelsAddress", {{0xBFF8, "702R", 1}}, 0, 7, kAll},
        ScanCase{"Row20NotRow21", {{0xBFF8, "748R", 1}}, 1, 20, kToBF},
        ScanCase{"LastAddress", {{0xAFF8, "712R", 9}}, 1, 34, kAll},
        ScanCase{"Nothing", {}, 0, 7, kAll}),
    [](const auto& info) { return std::string(info.param.name); });

// Request 1 is the get at 0x9FF8, so that record is never seen. The scan carries on to 0xD2B2,
// where 705R with sub-version 1 takes row 4.
TEST_F(CameraTest, FailedMemoryReadMovesOnToTheNextAddress) {
    camera->controller.PutRomRecord(0x9FF8, "703R", 1, '0');
    camera->controller.PutRomRecord(0xD2B2, "705R", 1, '0');
    camera->FailAt(1, E_FAIL); // the get at 0x9FF8
    uint8_t out[8] = {};
    EXPECT_EQ(device.ReadRomVersion(out), 1);
    EXPECT_EQ(g_chipIndex, 4);
}

// A CXuDevice with no camera bound reads no record, returns 0 and leaves g_chipIndex as it was.
TEST(RomVersion, NoCameraNoMatch) {
    CXuDevice device;
    g_chipIndex = 5;
    uint8_t out[8] = {};
    EXPECT_EQ(device.ReadRomVersion(out), 0);
    EXPECT_EQ(g_chipIndex, 5);
}

// A reply with fewer than eight data bytes leaves the rest of the record 0, never bytes of the
// record read at the address before.
TEST_F(CameraTest, ShortMemoryReplyFillsOnlyTheFront) {
    camera->controller.PutRomRecord(0x9FF8, "709R", 1, 'F');
    // With four or five reply bytes, the sub-version byte at index 5 never arrives and reads 0,
    // which no row accepts.
    for (int count : {4, 5}) {
        camera->memoryReplyCount = count;
        uint8_t out[8] = {};
        EXPECT_EQ(device.ReadRomVersion(out), 0) << count; // sub-version reads 0
    }
    // Six bytes bring the sub-version; bytes 6 and 7 come back 0 over the 0xEE that out held
    // before.
    camera->memoryReplyCount = 6;
    uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(device.ReadRomVersion(out), 1);
    EXPECT_EQ(g_chipIndex, 2);
    EXPECT_EQ(Hex({out, out + 8}), "37 30 39 52 30 01 00 00");
}

// The probes, seen as register accesses. GPIO data starts 0x00 with every output enabled;
// the levels on undriven lines come from gpioLevels.
struct ProbeCase {
    const char* name;
    const char* code;
    uint8_t chipId;
    uint8_t levels;
    int row;
    std::string codeAfter;
    Lines registers;
};

class Probe : public CameraTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(Probe, RunsItsRegisterSteps) {
    const ProbeCase& c = GetParam();
    sim::Controller& ctl = camera->controller;
    ctl.PutRomRecord(0xBFF8, c.code, 1, '0');
    ctl.chipId = c.chipId;
    ctl.gpioLevels = c.levels;
    // The output enables at 0x1007 and 0x100A start at 0xFF, and 0x1185 starts at 0x05, so setting
    // the 0x70 bits shows as 0x75.
    ctl.SetRegister(0x1007, 0xFF);
    ctl.SetRegister(0x100A, 0xFF);
    ctl.SetRegister(0x1185, 0x05);
    uint8_t out[8] = {};
    EXPECT_EQ(device.ReadRomVersion(out), 1);
    EXPECT_EQ(g_chipIndex, c.row);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), c.codeAfter);
    EXPECT_EQ(Registers(*camera), c.registers);
    // The controller's own record is never rewritten.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&ctl.memory[0xBFF8]), 4), c.code);
}

// 748R reads the chip id first, and 0x89 ends at row 21 with code 749R. Otherwise it clears enable
// bit 5, sets data bit 5 and reads 0x1005, staying at row 20. 751R and 761R clear bit 4 of 0x100A
// around the chip-id read, then drive GPIO 3 and, for 751R when GPIO 3 reads low, GPIO 4 as well.
// The outcome moves the row to 22 or 24 with code 750R or 760R, or keeps it.
INSTANTIATE_TEST_SUITE_P(
    Table, Probe,
    ::testing::Values(ProbeCase{"Row15SetsVariantBits",
                                "718R",
                                0x16,
                                0,
                                15,
                                "718R",
                                {"R1185=05", "W1185=75", "R1185=75"}},
                      ProbeCase{"Row20ChipId89", "748R", 0x89, 0, 21, "749R", {"R101F=89"}},
                      ProbeCase{"Row20Gpio5Low",
                                "748R",
                                0x16,
                                0x00,
                                20,
                                "748R",
                                {"R101F=16", "R1007=FF", "R1006=00", "W1007=DF", "W1006=20",
                                 "R1005=00", "W1006=00"}},
                      ProbeCase{
                          "Row20Gpio5High",
                          "748R",
                          0x16,
                          0x20,
                          20,
                          "748R",
                          {"R101F=16", "R1007=FF", "R1006=00", "W1007=DF", "W1006=20", "R1005=20"}},
                      ProbeCase{"Row23ChipId70Gpio3And4Low",
                                "751R",
                                0x70,
                                0x00,
                                22,
                                "750R",
                                {"R100A=FF", "W100A=EF", "R101F=70", "W100A=FF", "R1007=FF",
                                 "R1006=00", "W1007=F7", "W1006=08", "R1005=00", "R1007=F7",
                                 "R1006=08", "W1007=E7", "W1006=18", "R1005=00", "W1006=08"}},
                      ProbeCase{"Row23ChipId71EndsOnTheRead",
                                "751R",
                                0x71,
                                0x00,
                                23,
                                "751R",
                                {"R100A=FF", "W100A=EF", "R101F=71", "W100A=FF", "R1007=FF",
                                 "R1006=00", "W1007=F7", "W1006=08", "R1005=00", "R1007=F7",
                                 "R1006=08", "W1007=E7", "W1006=18", "R1005=00"}},
                      ProbeCase{"Row23Gpio3High",
                                "751R",
                                0x70,
                                0x08,
                                22,
                                "750R",
                                {"R100A=FF", "W100A=EF", "R101F=70", "W100A=FF", "R1007=FF",
                                 "R1006=00", "W1007=F7", "W1006=08", "R1005=08", "W1006=00"}},
                      ProbeCase{"Row23Gpio4High",
                                "751R",
                                0x70,
                                0x10,
                                22,
                                "750R",
                                {"R100A=FF", "W100A=EF", "R101F=70", "W100A=FF", "R1007=FF",
                                 "R1006=00", "W1007=F7", "W1006=08", "R1005=00", "R1007=F7",
                                 "R1006=08", "W1007=E7", "W1006=18", "R1005=10"}},
                      ProbeCase{"Row25ChipId80Gpio3Low",
                                "761R",
                                0x80,
                                0x00,
                                24,
                                "760R",
                                {"R100A=FF", "W100A=EF", "R101F=80", "W100A=FF", "R1007=FF",
                                 "R1006=00", "W1007=F7", "W1006=08", "R1005=00"}},
                      ProbeCase{"Row25OtherChipGpio3High",
                                "761R",
                                0x16,
                                0x08,
                                25,
                                "761R",
                                {"R100A=FF", "W100A=EF", "R101F=16", "W100A=FF", "R1007=FF",
                                 "R1006=00", "W1007=F7", "W1006=08", "R1005=08", "W1006=00"}},
                      ProbeCase{"Row22HasNoProbe", "750R", 0x70, 0, 22, "750R", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, ProbeCarriesOnWithZeroForFailedReads) {
    camera->controller.PutRomRecord(0xBFF8, "751R", 1, '0');
    camera->controller.SetRegister(0x100A, 0xFF);
    // The scan stops at 0xBFF8 after four addresses, a set and a get each, so request 8 is the
    // first register access.
    camera->FailAt(8, E_FAIL); // the read of the GPIO 8-15 output enable
    uint8_t out[8] = {};
    EXPECT_EQ(device.ReadRomVersion(out), 1);
    const Lines regs = Registers(*camera);
    ASSERT_GE(regs.size(), 4u);
    EXPECT_EQ(regs[0], "R100A!");
    // The failed read counts as 0, so clearing bit 4 still writes 00, and the later restore writes
    // that 00 back.
    EXPECT_EQ(regs[1], "W100A=00");
    EXPECT_EQ(regs[3], "W100A=00");
}

// Each call reads the record and runs the probe again, whatever g_chipIndex holds, so both calls
// end at row 21 with 749R and the trace holds two chip-id reads.
TEST_F(CameraTest, EveryCallIdentifiesAfresh) {
    camera->controller.PutRomRecord(0xBFF8, "748R", 1, '0');
    camera->controller.chipId = 0x89;
    for (int i = 0; i < 2; ++i) {
        g_chipIndex = 0;
        uint8_t out[8] = {};
        EXPECT_EQ(device.ReadRomVersion(out), 1);
        EXPECT_EQ(out[2], '9');
        EXPECT_EQ(g_chipIndex, 21);
    }
    EXPECT_EQ(Registers(*camera), (Lines{"R101F=89", "R101F=89"}));
}

} // namespace
