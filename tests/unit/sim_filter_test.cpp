// The simulated capture filter hands out its one control interface, reference-counted: every
// query gets the same object, and it keeps answering after the filter itself was released.
#include "link/xu_request.h"
#include "sim/camera.h"

#include <gtest/gtest.h>

namespace {

TEST(SimFilter, EveryQueryGetsTheOneControlWhichOutlivesTheFilter) {
    auto camera = sim::Camera::Create();
    camera->controller.chipId = 0x16;
    ComPtr<IBaseFilter> filter(camera->NewFilter());
    ComPtr<IKsControl> first = OpenXuControl(filter.Get());
    ComPtr<IKsControl> second = OpenXuControl(filter.Get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get());

    second.Reset();
    filter.Reset();
    uint8_t read[4] = {0x1F, 0x10, 0x00, 0xFF};
    EXPECT_EQ(SendXuRequest(first.Get(), XU_SEL_ASIC_REGISTER, XU_FLAGS_SET, 1, read, 4), S_OK);
    EXPECT_EQ(SendXuRequest(first.Get(), XU_SEL_ASIC_REGISTER, XU_FLAGS_GET, 1, read, 4), S_OK);
    EXPECT_EQ(read[2], 0x16);
}

TEST(SimFilter, ARefusedControlIsNotHandedOutAgain) {
    auto camera = sim::Camera::Create();
    ComPtr<IBaseFilter> filter(camera->NewFilter());
    EXPECT_TRUE(OpenXuControl(filter.Get()));
    camera->RefuseControlFrom(0);
    EXPECT_FALSE(OpenXuControl(filter.Get()));
}

} // namespace
