// The capture filter over a V4L2 node, against a kernel that answers as uvcvideo does: which
// ioctl each request becomes, which requests never reach the kernel, and what each errno means.
#include "fake_kernel.h"
#include "platform/ks/linux/capture_filter.h"
#include "platform/ks/linux/status.h"
#include "platform/ks/linux/video_path.h"
#include "uvc_descriptors.h"

#include <gtest/gtest.h>
#include <linux/usb/video.h>

#include <cerrno>

namespace {

using namespace uvc_test;

// Flags as the filter receives them: each operation is combined with the topology flag, since
// every request here names a node.
constexpr ULONG kSet = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY;
constexpr ULONG kGet = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY;
constexpr ULONG kSetSupport = KSPROPERTY_TYPE_SETSUPPORT | KSPROPERTY_TYPE_TOPOLOGY;

// Builds a request in the camera's extension-unit property set. id is the control selector, nodeId
// is the filter's node index, and the reserved field is 0.
KSP_NODE Node(ULONG id, ULONG flags, ULONG nodeId) {
    return {{PROPSETID_CAMERA_XU, id, flags}, nodeId, 0};
}

class CaptureFilter : public ::testing::Test {
protected:
    // Each test starts with one camera, video0 on USB device 1-1. Its fake driver has unit 3 with
    // the camera's controls and unit 4 with a single control under selector 1.
    CaptureFilter() : kernel(fixture), use(kernel) {
        fixture.AddUsbDevice("1-1", CameraDescriptors());
        fixture.AddNode("video0", "1-1", 0);
        FakeNode& node = kernel.Node("/dev/video0");
        node.units[3] = CameraControls();
        node.units[4] = {{1, uvc_test::Control(2)}};
    }

    // EXPECT is used here because gtest's ASSERT needs a void function. On failure the test
    // records it and continues with a null filter.
    ComPtr<IBaseFilter> Open() {
        ComPtr<IBaseFilter> filter;
        EXPECT_EQ(ks::uvc::OpenCaptureFilter("video0", filter.ReleaseAndGetAddressOf()), S_OK);
        return filter;
    }

    ComPtr<IKsControl> Control(const ComPtr<IBaseFilter>& filter) {
        ComPtr<IKsControl> control;
        EXPECT_EQ(filter->QueryInterface(IID_IKsControl, control.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        return control;
    }

    // The KSP_NODE is sent as a property of its own size. With no data, the buffer is null with
    // length 0, which is how the set-support query is sent. The returned byte count is ignored.
    HRESULT Send(IKsControl* control, KSP_NODE node, std::vector<uint8_t>* data = nullptr) {
        ULONG returned = 0;
        return control->KsProperty(&node.Property, sizeof node, data ? data->data() : nullptr,
                                   data ? static_cast<ULONG>(data->size()) : 0, &returned);
    }

    SysfsFixture fixture;
    FakeKernel kernel;
    kernel::ScopedKernel use;
};

// "id type" for each node, as the filter numbers and types them.
std::vector<std::string> NodeList(IKsTopologyInfo* topology, const Bytes& descriptors) {
    // The expected nodes come from parsing the same descriptors apart from the filter;
    // AlongVideoPath gives the entities in the order the filter numbers its nodes.
    const ks::uvc::Topology parsed =
        ks::uvc::ParseVideoControl({descriptors.data(), descriptors.size()}, 0, 1);
    const std::vector<ks::uvc::Entity> path = ks::uvc::AlongVideoPath(parsed.entities);
    const struct {
        const GUID* type;
        const char* name;
    } names[] = {
        {&KSNODETYPE_VIDEO_CAMERA_TERMINAL, "camera-terminal"},
        {&KSNODETYPE_VIDEO_INPUT_TERMINAL, "input-terminal"},
        {&KSNODETYPE_VIDEO_OUTPUT_TERMINAL, "output-terminal"},
        {&KSNODETYPE_VIDEO_SELECTOR, "selector"},
        {&KSNODETYPE_VIDEO_PROCESSING, "processing"},
        {&KSNODETYPE_DEV_SPECIFIC, "dev-specific"},
    };
    DWORD count = 0;
    EXPECT_EQ(topology->get_NumNodes(&count), S_OK);
    std::vector<std::string> nodes;
    // Stops at the shorter count so that path is never indexed past its end. The count check below
    // then reports any mismatch.
    for (ULONG i = 0; i < count && i < path.size(); ++i) {
        GUID type{};
        EXPECT_EQ(topology->get_NodeType(i, &type), S_OK);
        std::string name = "?";
        for (const auto& n : names)
            if (type == *n.type) name = n.name;
        nodes.push_back(std::to_string(path[i].id) + " " + name);
    }
    EXPECT_EQ(count, path.size());
    return nodes;
}

// One descriptor layout, the unit id of its camera extension unit, and the nodes the filter should
// list, each as unit id and type, in node order.
struct Layout {
    const char* name;
    Bytes descriptors;
    uint8_t xuUnit;
    std::vector<std::string> nodes;
};

// Node order follows the video path, not unit ids: in A the extension unit 4 comes before output
// terminal 2. In every layout the camera's extension unit ends up as node 2, which the set-support
// test relies on.
std::vector<Layout> Layouts() {
    return {
        {"A",
         LayoutA(),
         4,
         {"1 camera-terminal", "3 processing", "4 dev-specific", "2 output-terminal"}},
        {"B",
         LayoutB(),
         3,
         {"1 camera-terminal", "2 processing", "3 dev-specific", "4 dev-specific",
          "5 output-terminal", "6 output-terminal"}},
        {"gadget",
         GadgetLayout(),
         4,
         {"1 camera-terminal", "2 processing", "4 dev-specific", "3 output-terminal"}},
        {"the fixtures' camera",
         CameraDescriptors(),
         3,
         {"1 camera-terminal", "2 processing", "3 dev-specific", "4 dev-specific",
          "5 output-terminal"}},
    };
}

TEST_F(CaptureFilter, TopologyIsEveryEntityAlongTheVideoPath) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        // The descriptors file is rewritten before each open, so each filter parses only the
        // current layout.
        fixture.Write(SysfsFixture::UsbPath("1-1") + "/descriptors",
                      std::string(layout.descriptors.begin(), layout.descriptors.end()));
        ComPtr<IBaseFilter> filter = Open();
        ComPtr<IKsTopologyInfo> topology;
        ASSERT_EQ(
            filter->QueryInterface(IID_IKsTopologyInfo, topology.ReleaseAndGetVoidAddressOf()),
            S_OK);
        EXPECT_EQ(NodeList(topology.Get(), layout.descriptors), layout.nodes);
        // One past the last valid node index, for example 4 for layout A.
        const auto past = static_cast<ULONG>(layout.nodes.size());
        GUID type{};
        EXPECT_EQ(topology->get_NodeType(past, &type), E_INVALIDARG);
        ComPtr<IKsControl> node;
        EXPECT_EQ(
            topology->CreateNodeInstance(past, IID_IKsControl, node.ReleaseAndGetVoidAddressOf()),
            E_INVALIDARG);
    }
}

TEST_F(CaptureFilter, OnlyTheCamerasExtensionUnitAnswersTheSetSupportQuery) {
    for (const Layout& layout : Layouts()) {
        SCOPED_TRACE(layout.name);
        fixture.Write(SysfsFixture::UsbPath("1-1") + "/descriptors",
                      std::string(layout.descriptors.begin(), layout.descriptors.end()));
        FakeNode& fake = kernel.Node("/dev/video0");
        fake.units.clear();
        // The fake now answers on only this layout's extension unit, which has the camera's
        // controls.
        fake.units[layout.xuUnit] = CameraControls();
        const size_t before = kernel.Queries().size();
        ComPtr<IBaseFilter> filter = Open();
        ComPtr<IKsTopologyInfo> topology;
        ASSERT_EQ(
            filter->QueryInterface(IID_IKsTopologyInfo, topology.ReleaseAndGetVoidAddressOf()),
            S_OK);
        for (ULONG i = 0; i < layout.nodes.size(); ++i) {
            SCOPED_TRACE(i);
            ComPtr<IKsControl> node;
            ASSERT_EQ(
                topology->CreateNodeInstance(i, IID_IKsControl, node.ReleaseAndGetVoidAddressOf()),
                S_OK);
            // Node 2 is the extension unit in every layout. Every other node must answer
            // not-supported without a query.
            EXPECT_EQ(Send(node.Get(), Node(0, kSetSupport, i)),
                      i == 2 ? S_OK : ks::uvc::kNotSupportedStatus);
        }
        // One GET_INFO, on the extension unit; the other nodes never reach the driver.
        const std::vector<QueryRecord> q = kernel.Queries();
        // Exactly one new query across all nodes. before leaves out queries still recorded from
        // earlier layouts.
        ASSERT_EQ(q.size(), before + 1);
        EXPECT_EQ(q.back().unit, layout.xuUnit);
        EXPECT_EQ(q.back().query, UVC_GET_INFO);
    }
}

// The filter-wide control addresses node 2, the fixture camera's extension unit 3. The set, the
// get and the set-support probe each make exactly one query, in that order.
TEST_F(CaptureFilter, RequestsBecomeOneQueryEach) {
    ComPtr<IBaseFilter> filter = Open();
    ComPtr<IKsControl> control = Control(filter);
    // Four bytes, the length of control 1; KernelErrorsBecomeStatuses shows that five are refused.
    std::vector<uint8_t> set{0x1F, 0x10, 0x00, 0xFF};
    EXPECT_EQ(Send(control.Get(), Node(1, kSet, 2), &set), S_OK);
    std::vector<uint8_t> get(4, 0);
    EXPECT_EQ(Send(control.Get(), Node(1, kGet, 2), &get), S_OK);
    EXPECT_EQ(get, set); // the fake keeps what was set

    ComPtr<IKsTopologyInfo> topology;
    ASSERT_EQ(filter->QueryInterface(IID_IKsTopologyInfo, topology.ReleaseAndGetVoidAddressOf()),
              S_OK);
    ComPtr<IKsControl> node;
    ASSERT_EQ(topology->CreateNodeInstance(2, IID_IKsControl, node.ReleaseAndGetVoidAddressOf()),
              S_OK);
    EXPECT_EQ(Send(node.Get(), Node(0, kSetSupport, 2)), S_OK);

    const std::vector<QueryRecord> q = kernel.Queries();
    ASSERT_EQ(q.size(), 3u);
    // Node 2 becomes unit 3, and the selector passes through as given.
    EXPECT_EQ(q[0].unit, 3);
    EXPECT_EQ(q[0].selector, 1);
    EXPECT_EQ(q[0].query, UVC_SET_CUR);
    EXPECT_EQ(q[0].size, 4);
    EXPECT_EQ(q[0].data, set);
    EXPECT_EQ(q[1].query, UVC_GET_CUR);
    // The recorded get carries the zeroed buffer the caller passed in; the fake's answer is
    // checked above.
    EXPECT_EQ(q[1].data, std::vector<uint8_t>(4, 0));
    // The probe selector names no control: the unit's first one answers for it.
    EXPECT_EQ(q[2].query, UVC_GET_INFO);
    EXPECT_EQ(q[2].selector, 1);
    // GET_INFO carries one byte: the control's capability bits.
    EXPECT_EQ(q[2].size, 1);
}

// Each case must be refused before any query, judged from the node, the property set and the
// selector alone.
TEST_F(CaptureFilter, OnlyTheCamerasExtensionUnitIsAsked) {
    ComPtr<IBaseFilter> filter = Open();
    ComPtr<IKsControl> control = Control(filter);
    std::vector<uint8_t> data(4, 0);
    KSP_NODE otherSet = Node(1, kSet, 2);
    // Same node and selector, but another property set GUID.
    otherSet.Property.Set = kOtherXu;
    struct Case {
        const char* name;
        KSP_NODE node;
    } cases[] = {
        {"camera terminal", Node(1, kSet, 0)},
        {"processing unit", Node(1, kSet, 1)},
        {"another vendor's extension unit", Node(1, kSet, 3)},
        {"output terminal", Node(1, kSet, 4)},
        {"past the last node", Node(1, kSet, 5)},
        {"another property set", otherSet},
        {"selector past a byte", Node(0x101, kSet, 2)},
    };
    // Node 3 is unit 4, a second extension unit, and node 5 is one past the last node. Selector
    // 0x101 does not fit in the one byte a UVC selector has.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Send(control.Get(), c.node, &data), ks::uvc::kNotSupportedStatus);
    }
    // This flag value gives an invalid argument, unlike the not-supported cases above.
    EXPECT_EQ(Send(control.Get(), Node(1, 0x10000004, 2), &data), E_INVALIDARG);
    // None of the eight requests reached the driver.
    EXPECT_TRUE(kernel.Queries().empty());
}

TEST_F(CaptureFilter, SetSupportFollowsTheInfoSetBit) {
    ComPtr<IBaseFilter> filter = Open();
    ComPtr<IKsTopologyInfo> topology;
    ASSERT_EQ(filter->QueryInterface(IID_IKsTopologyInfo, topology.ReleaseAndGetVoidAddressOf()),
              S_OK);
    ComPtr<IKsControl> node;
    ASSERT_EQ(topology->CreateNodeInstance(2, IID_IKsControl, node.ReleaseAndGetVoidAddressOf()),
              S_OK);
    // Per UVC, info bit 0 marks GET support and bit 1 marks SET support. With GET alone,
    // set-support fails, and 0x03 allows it.
    kernel.Node("/dev/video0").units[3][1].info = 0x01; // GET only
    EXPECT_EQ(Send(node.Get(), Node(0, kSetSupport, 2)), ks::uvc::kNotSupportedStatus);
    kernel.Node("/dev/video0").units[3][1].info = 0x03;
    EXPECT_EQ(Send(node.Get(), Node(0, kSetSupport, 2)), S_OK);
    // A node instance answers for its own node only.
    EXPECT_EQ(Send(node.Get(), Node(0, kSetSupport, 3)), ks::uvc::kNotSupportedStatus);
}

// Each failing request turns one kernel answer into one status; the final count shows that nothing
// was retried.
TEST_F(CaptureFilter, KernelErrorsBecomeStatuses) {
    ComPtr<IBaseFilter> filter = Open();
    ComPtr<IKsControl> control = Control(filter);
    std::vector<uint8_t> four(4, 0);
    std::vector<uint8_t> five(5, 0);
    // Sizes are the control's own length, as uvcvideo checks.
    EXPECT_EQ(Send(control.Get(), Node(1, kSet, 2), &five),
              HResultFromWin32(ks::uvc::ERROR_INSUFFICIENT_BUFFER));
    // Selector 5 is not in bmControls.
    EXPECT_EQ(Send(control.Get(), Node(5, kSet, 2), &four), ks::uvc::kNotSupportedStatus);
    // A GET-only control refuses the set with a status that differs from the unknown selector's.
    kernel.Node("/dev/video0").units[3][1].info = 0x01;
    EXPECT_EQ(Send(control.Get(), Node(1, kSet, 2), &four),
              HResultFromWin32(ks::uvc::ERROR_NOT_SUPPORTED));
    // Restores SET support so that the following failures come only from the injected errors.
    kernel.Node("/dev/video0").units[3][1].info = 0x03;
    for (int error : {EPROTO, ETIMEDOUT, ENODEV}) {
        SCOPED_TRACE(error);
        // Each queued errno fails the next query, and the status must match the shared errno
        // table.
        kernel.Node("/dev/video0").failures.push_back(error);
        EXPECT_EQ(Send(control.Get(), Node(1, kGet, 2), &four), ks::uvc::StatusFromErrno(error));
    }
    // A stall, by the request error code the camera gives for it.
    struct Stall {
        uint8_t code;
        HRESULT status;
    } stalls[] = {
        {0x00, HResultFromWin32(ERROR_GEN_FAILURE)}, // no reason: EPIPE
        {0x01, HResultFromWin32(ks::uvc::ERROR_BUSY)},
        {0x02, HResultFromWin32(ks::uvc::ERROR_INVALID_STATE)},
        {0x03, HResultFromWin32(ks::uvc::ERROR_NOT_READY)},
        {0x04, E_INVALIDARG},
        {0x05, HResultFromWin32(ks::uvc::ERROR_IO_DEVICE)},
        {0x06, HResultFromWin32(ks::uvc::ERROR_IO_DEVICE)},
        {0x07, HResultFromWin32(ks::uvc::ERROR_IO_DEVICE)},
        {0x08, E_INVALIDARG},
        {0x09, HResultFromWin32(ERROR_GEN_FAILURE)}, // reserved: EPIPE
        {0xFF, HResultFromWin32(ERROR_GEN_FAILURE)},
    };
    // Each queued stall code fails the next set. Together with the six earlier queries (wrong
    // size, unknown selector, GET-only set and three errnos), the count below allows exactly one
    // query per request.
    for (const Stall& stall : stalls) {
        SCOPED_TRACE(stall.code);
        kernel.Node("/dev/video0").stalls.push_back(stall.code);
        EXPECT_EQ(Send(control.Get(), Node(1, kSet, 2), &four), stall.status);
    }
    // Nothing is retried: one query per request.
    EXPECT_EQ(kernel.Queries().size(), 6u + std::size(stalls));
}

// Once the fake unplugs the node, set, get and set-support all give the simulated camera's
// unplugged status.
TEST_F(CaptureFilter, AfterAnUnplugEveryRequestFailsAsGone) {
    ComPtr<IBaseFilter> filter = Open();
    ComPtr<IKsControl> control = Control(filter);
    std::vector<uint8_t> data(4, 0);
    kernel.Unplug("/dev/video0");
    for (ULONG flags : {kSet, kGet})
        EXPECT_EQ(Send(control.Get(), Node(1, flags, 2), &data), sim::kUnpluggedStatus);
    ComPtr<IKsTopologyInfo> topology;
    ASSERT_EQ(filter->QueryInterface(IID_IKsTopologyInfo, topology.ReleaseAndGetVoidAddressOf()),
              S_OK);
    ComPtr<IKsControl> node;
    // Creating a node instance still succeeds after the unplug; only its request fails.
    ASSERT_EQ(topology->CreateNodeInstance(2, IID_IKsControl, node.ReleaseAndGetVoidAddressOf()),
              S_OK);
    EXPECT_EQ(Send(node.Get(), Node(0, kSetSupport, 2)), sim::kUnpluggedStatus);
}

// The node stays open while the filter or any interface taken from it is held. It closes only when
// the last one is released, whichever goes last.
TEST_F(CaptureFilter, TheNodeClosesWithTheLastInterface) {
    ComPtr<IBaseFilter> filter = Open();
    ComPtr<IKsControl> control = Control(filter);
    EXPECT_EQ(kernel.OpenDescriptors(), 1);
    filter.Reset();
    EXPECT_EQ(kernel.OpenDescriptors(), 1);
    control.Reset();
    EXPECT_EQ(kernel.OpenDescriptors(), 0);
}

TEST_F(CaptureFilter, UnreadableDescriptorsLeaveNoTopology) {
    // These bytes do not parse as descriptors. Opening still succeeds, and the failure appears
    // only when the topology is asked.
    fixture.Write(SysfsFixture::UsbPath("1-1") + "/descriptors", std::string(5, '\x09'));
    ComPtr<IBaseFilter> filter = Open();
    ComPtr<IKsTopologyInfo> topology;
    ASSERT_EQ(filter->QueryInterface(IID_IKsTopologyInfo, topology.ReleaseAndGetVoidAddressOf()),
              S_OK);
    // A value the failing call must leave untouched, showing that nothing was written.
    DWORD count = 7;
    EXPECT_EQ(topology->get_NumNodes(&count), ks::uvc::kBadDescriptorsStatus);
    EXPECT_EQ(count, 7u);
}

// Checks the listed errnos against their statuses, with EDOM giving E_FAIL. Every table entry must
// be negative and must be what the lookup returns for its errno. Every one of the 256 stall codes
// must map to a status other than E_FAIL.
TEST(ErrnoStatus, OneTableForEveryFailure) {
    struct Case {
        int error;
        HRESULT status;
    } cases[] = {
        {ENOENT, sim::kNoSuchNodeStatus},
        {ENOBUFS, HResultFromWin32(ks::uvc::ERROR_INSUFFICIENT_BUFFER)},
        {EBADRQC, HResultFromWin32(ks::uvc::ERROR_NOT_SUPPORTED)},
        {EPIPE, sim::kStallStatus},
        {EPROTO, sim::kStallStatus},
        {EILSEQ, sim::kStallStatus},
        {EIO, HResultFromWin32(ks::uvc::ERROR_IO_DEVICE)},
        {ETIMEDOUT, HResultFromWin32(ks::uvc::ERROR_SEM_TIMEOUT)},
        {EBUSY, HResultFromWin32(ks::uvc::ERROR_BUSY)},
        // A control query's EACCES is the camera's wrong state, not a user's access.
        {EACCES, HResultFromWin32(ks::uvc::ERROR_INVALID_STATE)},
        {EREMOTE, HResultFromWin32(ks::uvc::ERROR_NOT_READY)},
        {ERANGE, E_INVALIDARG},
        // Gone: the status the simulated camera gives once unplugged.
        {ENODEV, sim::kUnpluggedStatus},
        {ENXIO, sim::kUnpluggedStatus},
        {ESHUTDOWN, sim::kUnpluggedStatus},
        {EINVAL, E_INVALIDARG},
        {EDOM, E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(ks::uvc::StatusFromErrno(c.error), c.status);
    }
    for (const ks::uvc::ErrnoStatus& entry : ks::uvc::ErrnoTable()) {
        SCOPED_TRACE(entry.error);
        EXPECT_LT(entry.status, 0); // every failure is a negative status
        EXPECT_EQ(ks::uvc::StatusFromErrno(entry.error), entry.status); // one entry per errno
    }
    // Every errno a stall can give is in the table.
    for (int code = 0; code <= 0xFF; ++code)
        EXPECT_NE(ks::uvc::StatusFromErrno(ErrnoOfStall(static_cast<uint8_t>(code))), E_FAIL)
            << code;
}

// Opening a node has its own mapping. EACCES and EPERM give the same status, and ENOENT counts as
// unplugged, where StatusFromErrno gives kNoSuchNodeStatus.
TEST(ErrnoStatus, OpeningANode) {
    struct Case {
        int error;
        HRESULT status;
    } cases[] = {
        {EACCES, static_cast<HRESULT>(0x80070005)},
        {EPERM, static_cast<HRESULT>(0x80070005)},
        {ENOENT, sim::kUnpluggedStatus},
        {ENODEV, sim::kUnpluggedStatus},
        {ENXIO, sim::kUnpluggedStatus},
        {EBUSY, HResultFromWin32(ks::uvc::ERROR_BUSY)},
        {EDOM, E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(ks::uvc::StatusFromOpenErrno(c.error), c.status);
    }
}

} // namespace
