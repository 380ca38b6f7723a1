/*
 * Drives CXuDevice against a simulated camera and checks the exact requests it sends for register
 * reads, register writes and 8-byte memory reads, plus the results it returns. A table of failures
 * (no filter, refused control, failing set or get, wrong node) checks the value each call reports
 * and that output buffers stay untouched. The node search is checked over several topologies, and
 * the device holder is checked to hand out one object with one apartment initialisation.
 */
#include "link/xu_request.h"
#include "platform/standin/apartment.h"
#include "support/camera_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// A register read is a set holding the address little-endian, 00 and an FF marker, followed by a
// get of four zero bytes whose reply carries the value. Both requests go to node 1, with different
// flags, and the call returns 0 on success.
TEST_F(CameraTest, RegisterReadIsSetWithMarkerThenZeroGet) {
    camera->controller.chipId = 0x16;
    uint8_t value = 0;
    EXPECT_EQ(device.ReadAsicRegister(0x101F, &value), 0);
    EXPECT_EQ(value, 0x16);
    EXPECT_EQ(TraceLines(*camera), (Lines{"S1 1F 10 00 FF", "G1 00 00 00 00"}));
    for (const sim::Request& r : camera->Trace()) EXPECT_EQ(r.nodeId, 1u);
    EXPECT_EQ(camera->Trace()[0].flags, 0x10000002u);
    EXPECT_EQ(camera->Trace()[1].flags, 0x10000001u);
}

// A write is a single set holding the address little-endian, the value and 00, and it returns 0 on
// success.
TEST_F(CameraTest, RegisterWriteIsOneSet) {
    EXPECT_EQ(device.WriteAsicRegister(0x1080, 0x01), 0);
    EXPECT_EQ(TraceLines(*camera), (Lines{"S1 80 10 01 00"}));
    EXPECT_EQ(camera->controller.Register(0x1080), 0x01);
}

// The set carries the address little-endian and the count 8 in twelve bytes, and the get sends
// twelve zeros. ReadAsicMemory8 returns 1 on success, the opposite convention to the register
// calls.
TEST_F(CameraTest, MemoryReadIsSetWithCountThenZeroGet) {
    const uint8_t record[8] = {'7', '0', '2', 'R', '0', 1, '0', 0};
    std::copy(record, record + 8, camera->controller.memory.begin() + 0x9FF8);
    uint8_t out[8] = {};
    EXPECT_EQ(device.ReadAsicMemory8(0x9FF8, out), 1);
    EXPECT_TRUE(std::equal(out, out + 8, record));
    EXPECT_EQ(TraceLines(*camera), (Lines{"S4 F8 9F 08 00 00 00 00 00 00 00 00 00",
                                          "G4 00 00 00 00 00 00 00 00 00 00 00 00"}));
}

// memoryReplyCount is the byte count the reply states, and the copy takes at most 8 bytes. Counts
// 9 and 200 copy 8 and leave the ninth sentinel at 0x11; count 0 copies nothing and still returns
// 1.
TEST_F(CameraTest, MemoryReplyCountBoundsTheCopy) {
    std::fill(camera->controller.memory.begin() + 0x100, camera->controller.memory.begin() + 0x110,
              0xAB);
    struct Case {
        int count;
        int copied;
    };
    for (Case c : {Case{0, 0}, Case{3, 3}, Case{8, 8}, Case{9, 8}, Case{200, 8}}) {
        camera->memoryReplyCount = c.count;
        uint8_t out[9];
        std::fill(out, out + 9, 0x11);
        EXPECT_EQ(device.ReadAsicMemory8(0x100, out), 1) << c.count;
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(out[i], i < c.copied ? 0xAB : 0x11) << "count " << c.count << " byte " << i;
    }
}

// The failure table of the register and memory operations, seen from outside.
struct FailureCase {
    const char* name;
    std::function<void(BoundCamera&)> arrange;
    int32_t readResult;
    int32_t writeResult;
    int memoryResult;
    size_t readRequests; // requests a register read sends
};

class RequestFailures : public ::testing::TestWithParam<FailureCase> {};

// Each operation gets a fresh BoundCamera with the same arrangement. In every case, value must
// stay 0x5A and the memory buffer must keep its first and last bytes.
TEST_P(RequestFailures, ReportAndLeaveOutputsAlone) {
    const FailureCase& c = GetParam();
    {
        BoundCamera b;
        c.arrange(b);
        uint8_t value = 0x5A;
        EXPECT_EQ(b.device.ReadAsicRegister(0x101F, &value), c.readResult);
        EXPECT_EQ(value, 0x5A);
        EXPECT_EQ(b.camera->Trace().size(), c.readRequests);
    }
    {
        BoundCamera b;
        c.arrange(b);
        EXPECT_EQ(b.device.WriteAsicRegister(0x1080, 1), c.writeResult);
    }
    {
        BoundCamera b;
        c.arrange(b);
        uint8_t out[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(b.device.ReadAsicMemory8(0x9FF8, out), c.memoryResult);
        EXPECT_EQ(out[0], 1);
        EXPECT_EQ(out[7], 8);
    }
}

// Without a filter or control, the register calls give 1 and send nothing. A failing set passes
// its status through, S_FALSE included. A failing get (index 1) fails the read but not the write,
// which sends one request. Memory reads report 0 in every case.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestFailures,
    ::testing::Values(
        FailureCase{"NoFilter", [](BoundCamera& b) { b.device.BindFilter(nullptr); }, 1, 1, 0, 0},
        FailureCase{"NoControl", [](BoundCamera& b) { b.camera->RefuseControlFrom(0); }, 1, 1, 0,
                    0},
        FailureCase{"SetFails", [](BoundCamera& b) { b.camera->FailAt(0, E_FAIL); }, E_FAIL, E_FAIL,
                    0, 1},
        FailureCase{"SetFalse", [](BoundCamera& b) { b.camera->FailAt(0, S_FALSE); }, S_FALSE,
                    S_FALSE, 0, 1},
        FailureCase{"GetFails", [](BoundCamera& b) { b.camera->FailAt(1, E_FAIL); }, E_FAIL, 0, 0,
                    2},
        FailureCase{"GetFalse", [](BoundCamera& b) { b.camera->FailAt(1, S_FALSE); }, S_FALSE, 0, 0,
                    2},
        FailureCase{"WrongNode", [](BoundCamera& b) { b.device.m_nodeId = 2; },
                    sim::kNoSuchNodeStatus, sim::kNoSuchNodeStatus, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Node search over mixed topologies.
struct NodeCase {
    const char* name;
    std::vector<sim::TopologyNode> nodes;
    int result;
    uint32_t nodeId; // m_nodeId afterwards (starts at 7)
};

class NodeSearch : public ::testing::TestWithParam<NodeCase> {};

sim::TopologyNode Other() {
    return {sim::kOtherNodeType};
}
sim::TopologyNode Xu(HRESULT answer = S_OK) {
    sim::TopologyNode n{KSNODETYPE_DEV_SPECIFIC};
    n.queryStatus = answer;
    return n;
}

// m_nodeId becomes the index of the first vendor-specific node whose query gives a non-negative
// status, S_FALSE included. When none does, the result is 0 and m_nodeId stays 7. Search requests
// use selector 0 and carry no payload.
TEST_P(NodeSearch, FindsTheFirstAnsweringVendorNode) {
    const NodeCase& c = GetParam();
    BoundCamera b;
    b.camera->nodes = c.nodes;
    b.device.m_nodeId = 7;
    EXPECT_EQ(b.device.FindXuNode(), c.result);
    EXPECT_EQ(b.device.m_nodeId, c.nodeId);
    for (const sim::Request& r : b.camera->Trace()) {
        EXPECT_EQ(r.flags, 0x10000100u);
        EXPECT_EQ(r.selector, 0u);
        EXPECT_TRUE(r.sent.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NodeSearch,
    ::testing::Values(NodeCase{"FourthNode", {Other(), Other(), Other(), Xu()}, 1, 3},
                      NodeCase{"SecondOfTwoAnswers", {Xu(E_FAIL), Other(), Xu()}, 1, 2},
                      NodeCase{"PositiveSuccessCounts", {Other(), Xu(S_FALSE)}, 1, 1},
                      NodeCase{"NoneAnswers", {Other(), Xu(E_FAIL), Xu(E_NOTIMPL)}, 0, 7},
                      NodeCase{"NoNodes", {}, 0, 7}),
    [](const auto& info) { return std::string(info.param.name); });

// The search returns 0 when there is no filter, when the topology is refused, when a node's type
// or instance cannot be read (no request is sent then), or when the camera is unplugged.
TEST(NodeSearchFailures, NoFilterNoTopologyOrUnreadableNodesFindNothing) {
    {
        CXuDevice device;
        EXPECT_EQ(device.FindXuNode(), 0);
    }
    {
        BoundCamera b;
        b.camera->RefuseTopology(true);
        b.device.m_nodeId = 7;
        EXPECT_EQ(b.device.FindXuNode(), 0);
        EXPECT_EQ(b.device.m_nodeId, 7u);
    }
    {
        BoundCamera b;
        b.camera->nodes = {Xu()};
        b.camera->nodes[0].typeStatus = E_FAIL;
        EXPECT_EQ(b.device.FindXuNode(), 0);
        b.camera->nodes[0].typeStatus = S_OK;
        b.camera->nodes[0].instanceStatus = E_FAIL;
        EXPECT_EQ(b.device.FindXuNode(), 0);
        EXPECT_TRUE(b.camera->Trace().empty());
    }
    {
        BoundCamera b;
        b.camera->Unplug(); // the node count can no longer be read
        EXPECT_EQ(b.device.FindXuNode(), 0);
    }
}

// Two ObtainXuDevice calls return one object and initialise COM once. Resetting before and after
// keeps other tests from sharing that object.
TEST(DeviceHolder, OneObjectAndOneApartmentInitialisation) {
    ResetXuDeviceForTests();
    const int before = CoInitializeCallCount();
    CXuDevice* first = ObtainXuDevice();
    CXuDevice* second = ObtainXuDevice();
    EXPECT_EQ(first, second);
    EXPECT_EQ(CoInitializeCallCount(), before + 1);
    EXPECT_TRUE(IsComInitializedOnThisThread());
    EXPECT_EQ(first->m_flashSizeMode, FLASH_SIZE_UNKNOWN);
    EXPECT_EQ(first->m_pFilter, nullptr);
    EXPECT_EQ(first->m_nodeId, 0u);
    ResetXuDeviceForTests();
}

} // namespace
