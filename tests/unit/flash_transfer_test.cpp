/*
 * Checks the device's 8-byte flash transfers against a simulated camera, whose trace shows each
 * request as a line. A read is a selector-3 set of the address low byte, high byte and a bank byte
 * (0x88 low bank, 0x98 upper bank) followed by eight zero bytes, then a get that brings the data.
 * A write is one set carrying the data, with bank byte 0x08 or 0x18. ReadFlash repeats the 8-byte
 * read block by block, and each call here returns 1 on success and 0 on failure.
 */
#include "support/camera_fixture.h"

namespace {

using Lines = std::vector<std::string>;
const std::string kZero8 = "00 00 00 00 00 00 00 00";
// Expected trace line of every read's get: twelve zero bytes whatever the flash holds, since the
// tests that Fill the flash still expect it.
const std::string kZeroGet = "G3 00 00 00 " + kZero8;

// Gives each byte a value from its index. The i >> 16 term keeps the upper bank from repeating the
// lower one, because 0x10000 * 7 is a multiple of 256. For example, 0x5834 holds 0x6C and 0x15834
// holds 0x6D, so a read from the wrong bank shows.
void Fill(sim::Controller& c) {
    for (size_t i = 0; i < c.flash.memory.size(); ++i)
        c.flash.memory[i] = static_cast<uint8_t>(i * 7 + (i >> 16));
}

struct ReadCase {
    const char* name;
    int32_t address;      // for ReadFlash8At
    std::string firstSet; // the set's first three bytes
    // Differs from address only past the upper bank: 0x20000 sends 00 00 with the upper-bank byte
    // and so reads 0x10000.
    uint32_t flashOffset; // where the data comes from
};

class ReadFlash8AtBytes : public CameraTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadFlash8AtBytes, SendsAddressAndBankThenZeroGet) {
    const ReadCase& c = GetParam();
    Fill(camera->controller);
    uint8_t out[8] = {};
    EXPECT_EQ(device.ReadFlash8At(c.address, out), 1);
    EXPECT_EQ(TraceLines(*camera), (Lines{"S3 " + c.firstSet + " " + kZero8, kZeroGet}));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], camera->controller.flash.memory[c.flashOffset + i]);
}

// Addresses below 0x10000 use bank byte 0x88 and those from 0x10000 use 0x98, with only the low 16
// bits sent, low byte first. So 0x5834 gives 34 58 88 and 0x1FFF8 gives F8 FF 98.
INSTANTIATE_TEST_SUITE_P(Table, ReadFlash8AtBytes,
                         ::testing::Values(ReadCase{"WpConfig", 0x5834, "34 58 88", 0x5834},
                                           ReadCase{"UpperBankStart", 0x10000, "00 00 98", 0x10000},
                                           ReadCase{"LastUpperBlock", 0x1FFF8, "F8 FF 98", 0x1FFF8},
                                           ReadCase{"BeyondFlashFolds", 0x20000, "00 00 98",
                                                    0x10000}),
                         [](const auto& info) { return std::string(info.param.name); });

// ReadFlash8 takes the high address byte first and the low byte second, and takes its bank from
// m_bHighBank. The second read therefore sends 98 and gets the byte at 0x15834.
TEST_F(CameraTest, ReadFlash8TakesTheBankFromTheFlag) {
    Fill(camera->controller);
    uint8_t low[8], high[8];
    EXPECT_EQ(device.ReadFlash8(0x58, 0x34, low), 1);
    device.m_bHighBank = TRUE;
    EXPECT_EQ(device.ReadFlash8(0x58, 0x34, high), 1);
    EXPECT_EQ(device.m_bHighBank, TRUE);
    EXPECT_EQ(TraceLines(*camera),
              (Lines{"S3 34 58 88 " + kZero8, kZeroGet, "S3 34 58 98 " + kZero8, kZeroGet}));
    EXPECT_EQ(low[0], camera->controller.flash.memory[0x5834]);
    EXPECT_EQ(high[0], camera->controller.flash.memory[0x15834]);
}

// WriteFlash8 also takes the high byte, then the low: (0x00, 0x08) writes at 0x8, and with the
// flag set (0x04, 0x00) writes at 0x10400. Each write is a single set of three address bytes and
// eight data bytes, with no get.
TEST_F(CameraTest, WriteFlash8IsOneSetWithData) {
    const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(device.WriteFlash8(0x00, 0x08, data), 1);
    device.m_bHighBank = TRUE;
    EXPECT_EQ(device.WriteFlash8(0x04, 0x00, data), 1);
    EXPECT_EQ(TraceLines(*camera), (Lines{"S3 08 00 08 01 02 03 04 05 06 07 08",
                                          "S3 00 04 18 01 02 03 04 05 06 07 08"}));
    EXPECT_EQ(camera->controller.flash.memory[0x8], 1);
    EXPECT_EQ(camera->controller.flash.memory[0x10400 + 7], 8);
}

// Results of the four operations when the frame or a request fails.
struct FlashFailure {
    const char* name;
    std::function<void(BoundCamera&)> arrange;
    int readResult;
    int writeResult;
};

// Not a CameraTest: each operation gets its own BoundCamera, so FailAt indices count from that
// operation's first request.
class FlashFailures : public ::testing::TestWithParam<FlashFailure> {};

TEST_P(FlashFailures, ReturnZeroAndLeaveOutputAlone) {
    const FlashFailure& c = GetParam();
    const uint8_t data[8] = {};
    BoundCamera read, readAt, readMany, write;
    for (BoundCamera* b : {&read, &readAt, &readMany, &write}) c.arrange(*b);
    uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(read.device.ReadFlash8(0, 0, out), c.readResult);
    EXPECT_EQ(readAt.device.ReadFlash8At(0, out), c.readResult);
    EXPECT_EQ(readMany.device.ReadFlash(0, out, 8), c.readResult);
    // All three reads fail in every case here, and none of them wrote into out.
    EXPECT_EQ(out[0], 9);
    EXPECT_EQ(write.device.WriteFlash8(0, 0, data), c.writeResult);
}

// A write is only request 0, so a failure at request 1 (the get) fails every read but lets the
// write succeed. S_FALSE counts as a failure just as E_FAIL does.
INSTANTIATE_TEST_SUITE_P(
    Table, FlashFailures,
    ::testing::Values(
        FlashFailure{"NoFilter", [](BoundCamera& b) { b.device.BindFilter(nullptr); }, 0, 0},
        FlashFailure{"NoControl", [](BoundCamera& b) { b.camera->RefuseControlFrom(0); }, 0, 0},
        FlashFailure{"SetFails", [](BoundCamera& b) { b.camera->FailAt(0, E_FAIL); }, 0, 0},
        FlashFailure{"SetFalse", [](BoundCamera& b) { b.camera->FailAt(0, S_FALSE); }, 0, 0},
        FlashFailure{"GetFails", [](BoundCamera& b) { b.camera->FailAt(1, E_FAIL); }, 0, 1},
        FlashFailure{"GetFalse", [](BoundCamera& b) { b.camera->FailAt(1, S_FALSE); }, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// 43 bytes take six 8-byte blocks, at 0x160 to 0x188. The last block's five extra bytes are read
// from the camera but not stored, so buffer[43..47] keep 0xEE.
TEST_F(CameraTest, ReadFlashSplitsIntoBlocksAndDropsTheTail) {
    Fill(camera->controller);
    uint8_t buffer[43 + 5];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    EXPECT_EQ(device.ReadFlash(0x160, buffer, 43), 1);
    Lines expected;
    for (const char* a : {"60 01", "68 01", "70 01", "78 01", "80 01", "88 01"}) {
        expected.push_back(std::string("S3 ") + a + " 88 " + kZero8);
        expected.push_back(kZeroGet);
    }
    EXPECT_EQ(TraceLines(*camera), expected);
    for (int i = 0; i < 43; ++i) EXPECT_EQ(buffer[i], camera->controller.flash.memory[0x160 + i]);
    for (int i = 43; i < 48; ++i) EXPECT_EQ(buffer[i], 0xEE);
}

// The bank is chosen per block from the address: the block at 0x10000 is sent as 00 00 98, and
// m_bHighBank is left as it was.
TEST_F(CameraTest, ReadFlashSwitchesBankAtTheBoundary) {
    uint8_t buffer[16];
    EXPECT_EQ(device.ReadFlash(0xFFF8, buffer, 16), 1);
    EXPECT_EQ(TraceLines(*camera),
              (Lines{"S3 F8 FF 88 " + kZero8, kZeroGet, "S3 00 00 98 " + kZero8, kZeroGet}));
    EXPECT_EQ(device.m_bHighBank, FALSE);
}

// A count of zero or below sends no request and still returns 1.
TEST_F(CameraTest, ReadFlashOfNothingSendsNothing) {
    uint8_t buffer[1] = {};
    EXPECT_EQ(device.ReadFlash(0x100, buffer, 0), 1);
    EXPECT_EQ(device.ReadFlash(0x100, buffer, -5), 1);
    EXPECT_TRUE(camera->Trace().empty());
}

// Requests alternate set and get, so request 5 is the third block's get. The two earlier blocks
// (16 bytes) are kept, nothing later is written, and no request follows the failure.
TEST_F(CameraTest, FailedReadFlashKeepsWhatItHadRead) {
    Fill(camera->controller);
    camera->FailAt(5, E_FAIL); // the get of the third block
    uint8_t buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    EXPECT_EQ(device.ReadFlash(0x200, buffer, 64), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(buffer[i], camera->controller.flash.memory[0x200 + i]);
    for (int i = 16; i < 64; ++i) EXPECT_EQ(buffer[i], 0xEE);
    EXPECT_EQ(camera->Trace().size(), 6u);
}

} // namespace
