// The camera search through the Linux back ends, on the real layouts of the family and the
// gadget camera's: the extension unit is node 2 on each, so attempt 1 (node id 1, not the
// extension unit) fails in the filter and attempt 2 finds the camera. Then what the driver makes
// of a camera's failures, as seen through the bound camera.
#include "fake_kernel.h"
#include "link/asic_registers.h"
#include "link/xu_device.h"
#include "platform/ks/linux/status.h"
#include "sim/factory_camera.h"
#include "uvc_descriptors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace uvc_test;

// The simulated camera answers where the Linux filter puts the extension unit.
void AnswerOnNodeTwo(sim::Camera& camera) {
    camera.nodes = {{sim::kOtherNodeType}, {sim::kOtherNodeType}, {KSNODETYPE_DEV_SPECIFIC}};
    camera.requestNodeIds = {2};
}

// One letter per query: I(nfo), S(et), G(et), with the unit it went to.
std::vector<std::string> Queries(const FakeKernel& kernel) {
    std::vector<std::string> out;
    for (const QueryRecord& q : kernel.Queries()) {
        const char kind = q.query == UVC_GET_INFO ? 'I' : q.query == UVC_SET_CUR ? 'S' : 'G';
        out.push_back(kind + std::to_string(q.unit));
    }
    return out;
}

class CameraSearch : public ::testing::Test {
protected:
    CameraSearch() : kernel(fixture), use(kernel) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }

    void Plug(const Bytes& descriptors, uint8_t xuUnit) {
        camera = sim::FactoryCamera();
        AnswerOnNodeTwo(*camera);
        fixture.AddUsbDevice("1-1", descriptors);
        fixture.AddNode("video0", "1-1", 0);
        FakeNode& node = kernel.Node("/dev/video0");
        node.units.clear();
        node.units[xuUnit] = CameraControls();
        node.camera = camera;
        node.nodeOfUnit = {{xuUnit, 2}};
    }

    SysfsFixture fixture;
    FakeKernel kernel;
    kernel::ScopedKernel use;
    std::shared_ptr<sim::Camera> camera;
    CXuDevice device;
};

TEST_F(CameraSearch, FindsTheCameraOnNodeTwoAfterAttemptOneFails) {
    struct Case {
        const char* name;
        Bytes descriptors;
        uint8_t xuUnit;
    } cases[] = {
        {"A", LayoutA(), 4},
        {"B", LayoutB(), 3},
        {"gadget", GadgetLayout(), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.RemoveNode("video0");
        Plug(c.descriptors, c.xuUnit);
        const size_t before = kernel.Queries().size();

        ASSERT_EQ(device.FindCamera(), 0);
        EXPECT_EQ(device.m_nodeId, 2u);
        ASSERT_EQ(device.m_devices.size(), 1u);
        EXPECT_EQ(device.m_devices[0].nodeId, 2u);
        EXPECT_EQ(device.m_flashSizeMode, FLASH_SIZE_64K);
        // Attempt 1's read went to node 1 and ended in the filter: the driver saw the node
        // search twice and the reads of attempt 2 and the flash-size check, all on the unit.
        const std::string u = std::to_string(c.xuUnit);
        const std::vector<std::string> q = Queries(kernel);
        EXPECT_EQ(std::vector<std::string>(q.begin() + static_cast<long>(before), q.end()),
                  (std::vector<std::string>{"I" + u, "I" + u, "S" + u, "G" + u, "S" + u, "G" + u}));
        for (const sim::Request& r : camera->Trace()) EXPECT_EQ(r.nodeId, 2u);
    }
}

TEST_F(CameraSearch, CameraFailuresReachTheSystemAsTheDriverGivesThem) {
    Plug(LayoutA(), 4);
    ASSERT_EQ(device.FindCamera(), 0);
    uint8_t value = 0;
    // A request the camera fails: a stall it reports as an invalid control.
    camera->FailAt(camera->RequestCount(), sim::kStallStatus);
    EXPECT_EQ(device.ReadAsicRegister(REG_CHIP_ID, &value),
              HResultFromWin32(ks::uvc::ERROR_IO_DEVICE));
    EXPECT_EQ(kernel.Queries().back().result, -EIO);
    // Pulled out during the request, before the driver has seen the disconnect.
    camera->Unplug();
    EXPECT_EQ(device.WriteAsicRegister(0x1080, 1), ks::uvc::StatusFromErrno(EPROTO));
    EXPECT_EQ(kernel.Queries().back().result, -EPROTO);
    // Then the node is gone.
    kernel.Unplug("/dev/video0");
    EXPECT_EQ(device.WriteAsicRegister(0x1080, 1), sim::kUnpluggedStatus);
    EXPECT_EQ(value, 0);
}

} // namespace
