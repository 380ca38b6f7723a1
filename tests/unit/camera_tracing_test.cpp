// The simulated camera with its trace switched off: it still answers, counts and injects faults,
// and its request hook still sees every request's bytes.
#include "support/camera_fixture.h"

namespace {

TEST_F(CameraTest, WithoutTracingRequestsRunAndReachTheHookButAreNotKept) {
    camera->controller.chipId = 0x16;
    std::vector<std::string> seen;
    camera->SetRequestHook([&](int index, const sim::Request& r) {
        seen.push_back(std::to_string(index) + (r.IsSet() ? " S " : " G ") + Hex(r.sent) + " / " +
                       Hex(r.reply));
    });
    camera->SetTracing(false);
    camera->FailAt(2, E_FAIL);

    uint8_t value = 0;
    EXPECT_EQ(device.ReadAsicRegister(0x101F, &value), 0);
    EXPECT_EQ(value, 0x16);
    EXPECT_EQ(device.WriteAsicRegister(0x1080, 0x01), E_FAIL);
    EXPECT_EQ(device.WriteAsicRegister(0x1080, 0x01), 0);

    EXPECT_TRUE(camera->Trace().empty());
    EXPECT_EQ(camera->RequestCount(), 4);
    EXPECT_EQ(camera->controller.Register(0x1080), 0x01);
    EXPECT_EQ(seen, (std::vector<std::string>{"0 S 1F 10 00 FF / ", "1 G 00 00 00 00 / 1F 10 16 00",
                                              "2 S 80 10 01 00 / ", "3 S 80 10 01 00 / "}));

    // Back on, recording resumes where the camera is.
    camera->SetTracing(true);
    EXPECT_EQ(device.ReadAsicRegister(0x1080, &value), 0);
    EXPECT_EQ(TraceLines(*camera), (std::vector<std::string>{"S1 80 10 00 FF", "G1 00 00 00 00"}));
}

} // namespace
