/*
 * Drives the gadget-side camera function with hand-built USB setup packets and checks its answers,
 * its log and its request count. Served binds the function to a factory camera at unit 4 and
 * collects each log line. A register read is a 4-byte SET_CUR on selector 1 carrying the address,
 * then a GET_CUR that returns the address and the register's value. Unsupported requests stall and
 * leave a code that ErrorCode reads back, and Faults make the request at a chosen index stall,
 * reply short or unbind.
 */
#include "sim/gadget/camera_function.h"

#include "sim/factory_camera.h"

#include <gtest/gtest.h>

namespace {

using sim::gadget::Answer;
using sim::gadget::Setup;

constexpr uint8_t kUnit = 4;

// Builds an extension-unit request. The request type is 0xA1 when the request has the 0x80 bit
// (device to host) and 0x21 otherwise; the selector goes in wValue's high byte and the unit in
// wIndex's high byte. For example, SetCur(1, 4) gives {0x21, 0x01, 0x0100, 0x0400, 4}.
Setup Xu(uint8_t request, uint8_t selector, uint16_t length) {
    const uint8_t type = request & 0x80 ? 0xA1 : 0x21;
    return {type, request, static_cast<uint16_t>(selector << 8), kUnit << 8, length};
}
Setup SetCur(uint8_t selector, uint16_t length) {
    return Xu(0x01, selector, length);
}
Setup GetCur(uint8_t selector, uint16_t length) {
    return Xu(0x81, selector, length);
}

struct Served {
    // camera and log are declared before function, so both exist before function is built from
    // camera and handed a lambda that appends to log.
    explicit Served(sim::gadget::Faults faults = {})
        : camera(sim::FactoryCamera()),
          function(camera, kUnit, faults,
                   [this](const std::string& line) { log.push_back(line); }) {}

    // A register read as the host makes it: the address set, then the latch read back.
    Answer ReadRegister(uint16_t address) {
        const Answer set = function.OnSetup(SetCur(1, 4));
        // A stall or unbind on the set is returned as it is, without sending the get.
        if (set.kind != Answer::AcceptData) return set;
        const uint8_t data[4] = {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
                                 0, 0xFF};
        function.OnData(data, sizeof data);
        return function.OnSetup(GetCur(1, 4));
    }
    // GET_CUR of selector 2 on interface 0, entity 0, one byte: the code left by the last stalled
    // request.
    uint8_t ErrorCode() { return function.OnSetup({0xA1, 0x81, 0x0200, 0x0000, 1}).data.at(0); }

    std::shared_ptr<sim::Camera> camera;
    std::vector<std::string> log;
    sim::gadget::CameraFunction function;
};

TEST(GadgetCamera, ServesTheControllerAndLogsInTheTraceFormat) {
    Served s;
    const Answer answer = s.ReadRegister(0x101F);
    ASSERT_EQ(answer.kind, Answer::Reply);
    EXPECT_EQ(answer.data, (std::vector<uint8_t>{0x1F, 0x10, 0x16, 0x00}));
    EXPECT_EQ(s.log, (std::vector<std::string>{"S1 1F 10 00 FF", "G1 1F 10 16 00"}));
    EXPECT_EQ(s.function.RequestCount(), 2);
}

TEST(GadgetCamera, AnswersTheDriversQueriesApartFromTheRequests) {
    Served s;
    EXPECT_EQ(s.function.OnSetup(Xu(0x86, 3, 1)).data, std::vector<uint8_t>{0x03});
    EXPECT_EQ(s.function.OnSetup(Xu(0x85, 3, 2)).data, (std::vector<uint8_t>{11, 0}));
    EXPECT_EQ(s.function.OnSetup(Xu(0x85, 4, 2)).data, (std::vector<uint8_t>{12, 0}));
    EXPECT_EQ(s.function.RequestCount(), 0);
    EXPECT_EQ(s.log, (std::vector<std::string>{"I3", "L3", "L4"}));
    // The streaming probe the driver reads while binding: one format, one frame.
    const Answer probe = s.function.OnSetup({0xA1, 0x87, 0x0100, 0x0001, 34});
    ASSERT_EQ(probe.kind, Answer::Reply);
    ASSERT_EQ(probe.data.size(), 34u);
    EXPECT_EQ(probe.data[2], 1);
    EXPECT_EQ(probe.data[3], 1);
}

// Unknown entities and selectors give code 6; a wrong length or an unsupported request gives 7.
TEST(GadgetCamera, StallsWhatTheCameraDoesNotHaveAndSaysWhy) {
    struct Case {
        const char* name;
        sim::gadget::Setup setup;
        uint8_t errorCode;
    };
    const Case cases[] = {
        {"camera terminal", {0xA1, 0x81, 0x0200, 0x0100, 4}, 6},
        {"selector 2", GetCur(2, 4), 6},
        {"wrong length", SetCur(3, 12), 7},
        {"GET_MIN", Xu(0x82, 1, 4), 7},
    };
    // A fresh Served per case, so no error code is left over from the case before.
    for (const Case& c : cases) {
        Served s;
        EXPECT_EQ(s.function.OnSetup(c.setup).kind, Answer::Stall) << c.name;
        EXPECT_EQ(s.ErrorCode(), c.errorCode) << c.name;
    }
}

TEST(GadgetCamera, InjectsFaultsAtTheChosenRequest) {
    {
        // Request 1 is the read's GET_CUR. Only it stalls, and the next successful read sets the
        // code back to 0.
        Served s({.stallAt = 1});
        EXPECT_EQ(s.ReadRegister(0x101F).kind, Answer::Stall);
        EXPECT_EQ(s.ErrorCode(), 6);
        EXPECT_EQ(s.log.back(), "G1 ! stalled");
        EXPECT_EQ(s.ReadRegister(0x101F).kind, Answer::Reply);
        EXPECT_EQ(s.ErrorCode(), 0);
    }
    {
        Served s({.shortReplyAt = 1});
        const Answer answer = s.ReadRegister(0x101F);
        EXPECT_EQ(answer.data, (std::vector<uint8_t>{0x1F, 0x10, 0x16}));
        EXPECT_EQ(s.log.back(), "G1 1F 10 16 short");
    }
    {
        // Unbinding at request 0 ends the read at its set, so no get is logged.
        Served s({.unbindAt = 0});
        EXPECT_EQ(s.ReadRegister(0x101F).kind, Answer::Unbind);
        EXPECT_EQ(s.log, std::vector<std::string>{"S1 unbound"});
    }
}

} // namespace
