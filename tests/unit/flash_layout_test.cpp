// Flash layout by controller model and the firmware version string it leads to.
#include "link/chip_table.h"
#include "link/flash_layout.h"
#include "support/camera_fixture.h"

#include <array>
#include <cstring>
#include <set>

namespace {

using Lines = std::vector<std::string>;

// Each code must be five characters ending in '0', and the first four characters must differ
// across the table, so the set's size equals LAYOUT_ROM_CODES.
TEST(LayoutTables, Invariants) {
    std::set<std::string> codes;
    for (const char* code : g_layoutRomCodes) {
        EXPECT_EQ(std::strlen(code), 5u) << code;
        EXPECT_EQ(code[4], '0') << code;
        codes.insert(std::string(code, 4));
    }
    EXPECT_EQ(codes.size(), size_t(LAYOUT_ROM_CODES)); // each once
    // Listed in the order of their first use by the rules, and every one used.
    int next = 0;
    // next counts the codes introduced so far. A rule may reuse an earlier code or introduce
    // exactly the next one, and next must reach LAYOUT_ROM_CODES after the loop. ASSERT_LT stops
    // the loop before an out-of-range code is compared.
    for (const LayoutRule& rule : g_layoutRules) {
        ASSERT_LT(rule.code, LAYOUT_ROM_CODES);
        EXPECT_LE(rule.code, next);
        if (rule.code == next) ++next;
        // This range check relies on the enum listing LAYOUT_NONE first and LAYOUT_DEFAULT last.
        EXPECT_GE(rule.layout, LAYOUT_NONE);
        EXPECT_LE(rule.layout, LAYOUT_DEFAULT);
        EXPECT_TRUE(rule.typeChar == 0 || rule.typeChar == '0' || rule.typeChar == 'F');
    }
    EXPECT_EQ(next, LAYOUT_ROM_CODES);
    // Every model code of the chip table that the rules name is a code the controller can show.
    for (const char* code : g_layoutRomCodes) {
        bool known = std::strcmp(code, "749R0") == 0; // reached through the 748R probe
        // A code counts as known once any chip table row carries the same string.
        for (const ChipRomEntry& row : g_chipTable) known |= std::strcmp(row.romCode, code) == 0;
        EXPECT_TRUE(known) << code;
    }
}

// The camera flash for the layout cases: a layout header that both header layouts can read.
void PrepareFlash(sim::Controller& c) {
    std::vector<uint8_t>& m = c.flash.memory;
    // Zeroing the whole flash means only the header bytes set below can shape a layout.
    std::fill(m.begin(), m.end(), 0x00);
    uint8_t* h = &m[LAYOUT_HEADER_ADDRESS];
    h[8] = 0x58, h[9] = 0x0F, h[14] = 0x67;            // bytes: 0x5800, 0x6700, 0x6700
    // The dword fields are big-endian: 00 00 A0 00 reads as 0xA000. The second base is 0xA000 +
    // 0xF00 = 0xAF00, matching kDwords.
    const uint8_t dwords[] = {0x00, 0x00, 0xA0, 0x00,  // 15-18: 0xA000
                              0x00, 0x00, 0x0F, 0x00}; // 19-22: 0xF00 more
    std::memcpy(h + 15, dwords, sizeof dwords);
    // These bytes give 0x12000, the third value of kDwords, which is still below the 0x20000 limit
    // that the Range cases check.
    h[39] = 0x00, h[40] = 0x01, h[41] = 0x20, h[42] = 0x00; // 0x12000
}

struct LayoutCase {
    const char* name;
    uint16_t address;
    const char* code;
    uint8_t sub;
    char type;
    uint8_t chipId;
    int result;
    FlashLayout layout;
    int headerBlocks; // eight-byte reads of the layout header
};

class Layout : public CameraTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(Layout, FollowsTheRules) {
    const LayoutCase& c = GetParam();
    PrepareFlash(camera->controller);
    camera->controller.PutRomRecord(c.address, c.code, c.sub, c.type);
    camera->controller.chipId = c.chipId;
    FlashLayout layout{1, 2, 3};
    EXPECT_EQ(device.GetFlashLayout(&layout), c.result);
    const FlashLayout expected = c.result ? c.layout : FlashLayout{1, 2, 3};
    EXPECT_EQ(layout.parameterBase, expected.parameterBase);
    EXPECT_EQ(layout.secondBase, expected.secondBase);
    EXPECT_EQ(layout.thirdBase, expected.thirdBase);
    int blocks = 0;
    // Counts the selector-3 requests that are sets, each bool adding 0 or 1. In the table, byte
    // layouts read four header blocks, dword layouts read six, and fixed layouts read none.
    for (const sim::Request& r : camera->Trace()) blocks += r.selector == 3 && r.IsSet();
    EXPECT_EQ(blocks, c.headerBlocks);
}

constexpr FlashLayout kC000{0xC000, 0xCF00, 0xCF00};
constexpr FlashLayout kBytes{0x5800, 0x6700, 0x6700};
constexpr FlashLayout kDwords{0xA000, 0xAF00, 0x12000};
constexpr FlashLayout k5800{0x5800, 0x6700, 0x6700};
constexpr FlashLayout kDefault{0x8000, 0x8800, 0};
constexpr FlashLayout kNone{};

// The type character is compared exactly: 'f' on 717R falls to the default. 702R gives k5800 for
// any sub and type and also in lower case. Sub numbers outside a rule's own fall to the default,
// except 706R sub 2, which fails. An unlisted code fails and leaves the sentinel in place.
INSTANTIATE_TEST_SUITE_P(
    Table, Layout,
    ::testing::Values(
        LayoutCase{"R1_706Sub2Fails", 0xBFF8, "706R", 2, '0', 0x16, 0, kNone, 0},
        LayoutCase{"R1_706Sub1Default", 0xDFF8, "706R", 1, '0', 0x16, 1, kDefault, 0},
        LayoutCase{"R2_707Sub1", 0xC7F8, "707R", 1, '0', 0x16, 1, kC000, 0},
        LayoutCase{"R3_717Type0", 0xBFF8, "717R", 1, '0', 0x16, 1, kC000, 0},
        LayoutCase{"R4_718", 0xBFF8, "718R", 1, 'F', 0x16, 1, kC000, 0},
        LayoutCase{"R4_718Sub2Default", 0xBFF8, "718R", 2, '0', 0x16, 1, kDefault, 0},
        LayoutCase{"R5_707Sub2", 0xC7F8, "707R", 2, '0', 0x16, 1, kBytes, 4},
        LayoutCase{"R5_707Sub3Default", 0xC7F8, "707R", 3, '0', 0x16, 1, kDefault, 0},
        LayoutCase{"R6_748", 0xBFF8, "748R", 1, 'F', 0x16, 1, kBytes, 4},
        LayoutCase{"R7_750", 0xBFF8, "750R", 1, '0', 0x16, 1, kBytes, 4},
        LayoutCase{"R7_751ProbedTo750", 0xBFF8, "751R", 1, '0', 0x70, 1, kBytes, 4},
        LayoutCase{"R8_751", 0xBFF8, "751R", 1, '0', 0x16, 1, kBytes, 4},
        LayoutCase{"R9_761ProbedTo760", 0xBFF8, "761R", 1, '0', 0x80, 1, kBytes, 4},
        LayoutCase{"R10_761", 0xBFF8, "761R", 1, '0', 0x16, 1, kBytes, 4},
        LayoutCase{"R11_715", 0xAFF8, "715R", 1, '0', 0x16, 1, kDwords, 6},
        LayoutCase{"R12_716", 0xAFF8, "716R", 1, '0', 0x16, 1, kDwords, 6},
        LayoutCase{"R13_717TypeF", 0xAFF8, "717R", 1, 'F', 0x16, 1, kDwords, 6},
        LayoutCase{"R13_717LowerF", 0xAFF8, "717R", 1, 'f', 0x16, 1, kDefault, 0},
        LayoutCase{"R13_717OtherType", 0xBFF8, "717R", 1, 'X', 0x16, 1, kDefault, 0},
        LayoutCase{"R14_721", 0xAFF8, "721R", 1, 'F', 0x16, 1, kDwords, 6},
        LayoutCase{"R15_723", 0xBFF8, "723R", 1, 'F', 0x16, 1, kDwords, 6},
        LayoutCase{"R15_723Type0", 0xBFF8, "723R", 1, '0', 0x16, 1, kDefault, 0},
        LayoutCase{"R16_748ProbedTo749F", 0xBFF8, "748R", 1, 'F', 0x89, 1, kDwords, 6},
        LayoutCase{"R16_749Type0Default", 0xBFF8, "748R", 1, '0', 0x89, 1, kDefault, 0},
        LayoutCase{"R17_727", 0xBFF8, "727R", 1, 'F', 0x16, 1, kDwords, 6},
        LayoutCase{"R18_724", 0xAFF8, "724R", 1, 'F', 0x16, 1, kDwords, 6},
        LayoutCase{"R19_712", 0xAFF8, "712R", 1, 'F', 0x16, 1, kDwords, 6},
        LayoutCase{"R19_712Sub2Default", 0xAFF8, "712R", 2, 'F', 0x16, 1, kDefault, 0},
        LayoutCase{"R20_728", 0x9FF8, "728R", 1, 'x', 0x16, 1, kDwords, 6},
        LayoutCase{"R21_702AnySub", 0xDFF8, "702R", 9, 'q', 0x16, 1, k5800, 0},
        LayoutCase{"R21_702LowerCase", 0xDFF8, "702r", 1, '0', 0x16, 1, k5800, 0},
        LayoutCase{"R22_Other", 0x9FF8, "703R", 1, 'F', 0x16, 1, kDefault, 0},
        LayoutCase{"Unidentified", 0x9FF8, "999R", 1, 'F', 0x16, 0, kNone, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, LayoutHeaderUnreadableFails) {
    PrepareFlash(camera->controller);
    camera->controller.PutRomRecord(0xAFF8, "715R", 1, '0');
    // Six memory reads (twelve requests) to reach 0xAFF8; the third header block's get fails.
    camera->FailAt(12 + 5, E_FAIL);
    FlashLayout layout{1, 2, 3};
    EXPECT_EQ(device.GetFlashLayout(&layout), 0);
    // On failure parameterBase keeps its sentinel value of 1.
    EXPECT_EQ(layout.parameterBase, 1u);
}

// The version string: where it is read, how bLength and the code units become text, and the
// range check of the layout.
struct VersionCase {
    const char* name;
    // 0x58C0 is the 0x5800 parameterBase of that layout plus the 0xC0 descriptor offset, which
    // DefaultLayoutReadsAt80C0 also shows.
    std::vector<uint8_t> descriptor; // at 0x58C0 (702R0 layout)
    int result;
    std::string text;
};

class Version : public CameraTest, public ::testing::WithParamInterface<VersionCase> {};

// Each character becomes a 16-bit little-endian unit with a zero high byte after the bLength and
// type 3 bytes. For example, Descriptor(18, "20200907") is 2 + 8 × 2 = 18 bytes.
std::vector<uint8_t> Descriptor(uint8_t length, const std::string& s) {
    std::vector<uint8_t> d{length, 3};
    for (char ch : s) d.insert(d.end(), {static_cast<uint8_t>(ch), 0});
    return d;
}

TEST_P(Version, FromTheDescriptor) {
    const VersionCase& c = GetParam();
    camera->controller.PutRomRecord(0xDFF8, "702R", 1, '0');
    std::copy(c.descriptor.begin(), c.descriptor.end(),
              camera->controller.flash.memory.begin() + 0x58C0);
    char text[101] = {};
    text[100] = 0x55;
    EXPECT_EQ(device.ReadFirmwareVersion(text), c.result);
    EXPECT_EQ(std::string(text), c.text);
    EXPECT_EQ(text[100], 0x55);
    // Eight blocks from 0x58C0 on.
    Lines sets;
    for (const std::string& l : TraceLines(*camera))
        if (l.rfind("S3", 0) == 0) sets.push_back(l.substr(3, 8));
    EXPECT_EQ(sets, (Lines{"C0 58 88", "C8 58 88", "D0 58 88", "D8 58 88", "E0 58 88", "E8 58 88",
                           "F0 58 88", "F8 58 88"}));
}

const std::string k31(31, 'z');

// Units are (bLength - 2) / 2. So 19 gives eight units, like 18, and 1 and 3 give none but still
// succeed, while 0 fails. HighBytesDropped keeps only the low byte of units 0x0132 and 0xFF41,
// giving "2A". 65 gives 31 units, filling the 64 bytes read (2 + 62). 66 and every larger length
// fail.
INSTANTIATE_TEST_SUITE_P(
    Table, Version,
    ::testing::Values(VersionCase{"Exact", Descriptor(18, "20200907"), 1, "20200907"},
                      VersionCase{"OddLength", Descriptor(19, "20200907"), 1, "20200907"},
                      VersionCase{"HighBytesDropped", {6, 3, 0x32, 0x01, 0x41, 0xFF}, 1, "2A"},
                      VersionCase{"LengthOne", Descriptor(1, "20200907"), 1, ""},
                      VersionCase{"LengthThree", Descriptor(3, "20200907"), 1, ""},
                      VersionCase{"LengthZero", Descriptor(0, "20200907"), 0, ""},
                      VersionCase{"AllItHolds", Descriptor(65, k31), 1, k31},
                      VersionCase{"MoreThanItHolds", Descriptor(66, k31), 0, ""},
                      VersionCase{"LongestWithinTheText", Descriptor(203, k31), 0, ""},
                      VersionCase{"BeyondTheText", Descriptor(204, k31), 0, ""},
                      VersionCase{"Longest", Descriptor(255, k31), 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A layout value at or above 0x20000, or a descriptor that would end past it, fails before the
// descriptor is read; the header's length wraps modulo 2^32.
struct RangeCase {
    const char* name;
    std::array<uint8_t, 4> base, length, third;
    int result;
    const char* descriptorSet; // address bytes of the first descriptor read; empty: none
};

class Range : public CameraTest, public ::testing::WithParamInterface<RangeCase> {};

// With the 715R dword layout the trace has six header sets, plus eight descriptor sets only when
// the range check passes. sets[6] is then the first descriptor read.
TEST_P(Range, ChecksAllThreeValues) {
    const RangeCase& c = GetParam();
    sim::Controller& ctl = camera->controller;
    ctl.PutRomRecord(0xAFF8, "715R", 1, '0');
    // Wherever the descriptor is read, it holds one character.
    std::fill(ctl.flash.memory.begin(), ctl.flash.memory.end(), 0x04);
    uint8_t* h = &ctl.flash.memory[LAYOUT_HEADER_ADDRESS];
    std::copy(c.base.begin(), c.base.end(), h + 15);
    std::copy(c.length.begin(), c.length.end(), h + 19);
    std::copy(c.third.begin(), c.third.end(), h + 39);
    char text[100] = {};
    EXPECT_EQ(device.ReadFirmwareVersion(text), c.result);
    Lines sets;
    for (const std::string& l : TraceLines(*camera))
        if (l.rfind("S3", 0) == 0) sets.push_back(l.substr(3, 5));
    // An empty descriptorSet marks the cases where the range check must fail before any descriptor
    // block is read.
    const bool read = *c.descriptorSet != 0;
    ASSERT_EQ(sets.size(), read ? 6u + 8u : 6u);
    if (read) {
        EXPECT_EQ(sets[6], c.descriptorSet);
    }
}

// In AllBelow the base is 0x1000, the second value is 0x1000 + 0x100 = 0x1100 and the third is
// 0x1FF00; the descriptor at 0x10C0 prints as "C0 10". In SecondAtLimit, 0x1F000 + 0x1000 reaches
// 0x20000 and fails. In LengthWrapsToZero, 0x100 + 0xFFFFFF00 wraps to 0, and the read starts at
// 0x1C0. A base of 0x1FF00 ends its descriptor exactly at 0x20000, while 0x1FF01 ends it at
// 0x20001 and fails.
INSTANTIATE_TEST_SUITE_P(
    Table, Range,
    ::testing::Values(
        RangeCase{"AllBelow", {0, 0, 0x10, 0}, {0, 0, 0x01, 0}, {0, 1, 0xFF, 0}, 1, "C0 10"},
        RangeCase{"ThirdAtLimit", {0, 0, 0x10, 0}, {0, 0, 0x01, 0}, {0, 2, 0, 0}, 0, ""},
        RangeCase{"BaseAtLimit", {0, 2, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, ""},
        RangeCase{"SecondAtLimit", {0, 1, 0xF0, 0}, {0, 0, 0x10, 0}, {0, 0, 0, 0}, 0, ""},
        RangeCase{"LengthWrapsToZero",
                  {0, 0, 0x01, 0},
                  {0xFF, 0xFF, 0xFF, 0x00},
                  {0, 0, 0, 0},
                  1,
                  "C0 01"},
        // The 64 descriptor bytes at base + 0xC0 must end by 0x20000, or the read would wrap.
        RangeCase{
            "DescriptorEndsAtTheTop", {0, 1, 0xFF, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1, "C0 FF"},
        RangeCase{"DescriptorOneBytePast", {0, 1, 0xFF, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, ""},
        RangeCase{
            "DescriptorStartsAtTheTop", {0, 1, 0xFF, 0x40}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, ""},
        RangeCase{"BaseAtTheLastByte", {0, 1, 0xFF, 0xFF}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, DefaultLayoutReadsAt80C0) {
    // 706R with sub 1 takes the default parameterBase 0x8000, so the descriptor sits at 0x80C0;
    // Descriptor(4, "7") holds one unit.
    camera->controller.PutRomRecord(0xDFF8, "706R", 1, '0');
    const auto d = Descriptor(4, "7");
    std::copy(d.begin(), d.end(), camera->controller.flash.memory.begin() + 0x80C0);
    char text[100] = {};
    EXPECT_EQ(device.ReadFirmwareVersion(text), 1);
    EXPECT_STREQ(text, "7");
}

TEST_F(CameraTest, VersionFailuresLeaveTheTextAlone) {
    camera->controller.PutRomRecord(0xDFF8, "702R", 1, '0');
    const auto d = Descriptor(18, "20200907");
    std::copy(d.begin(), d.end(), camera->controller.flash.memory.begin() + 0x58C0);
    // The first six requests locate the 702R record. Descriptor blocks then take a set and a get
    // each, so request 13 is the fourth get. The text stays empty even though three blocks were
    // already read.
    camera->FailAt(6 + 7, E_FAIL); // the get of the fourth descriptor block
    char text[100] = {};
    EXPECT_EQ(device.ReadFirmwareVersion(text), 0);
    EXPECT_STREQ(text, "");

    // A default-constructed device is bound to no camera; it must fail and leave the text
    // unchanged.
    CXuDevice unbound;
    EXPECT_EQ(unbound.ReadFirmwareVersion(text), 0);
    EXPECT_STREQ(text, "");
}

} // namespace
