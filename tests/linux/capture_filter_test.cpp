// The capture filter over a V4L2 node, against a kernel that answers as uvcvideo does: which
// ioctl each request becomes, which requests never reach the kernel, and what each errno means.
#include "fake_kernel.h"
#include "platform/ks/linux/capture_filter.h"
#include "platform/ks/linux/status.h"
#include "uvc_descriptors.h"

#include <gtest/gtest.h>
#include <linux/usb/video.h>

#include <cerrno>

namespace {

using namespace uvc_test;

constexpr ULONG kSet = KSPROPERTY_TYPE_SET | KSPROPERTY_TYPE_TOPOLOGY;
constexpr ULONG kGet = KSPROPERTY_TYPE_GET | KSPROPERTY_TYPE_TOPOLOGY;
constexpr ULONG kSetSupport = KSPROPERTY_TYPE_SETSUPPORT | KSPROPERTY_TYPE_TOPOLOGY;

KSP_NODE Node(ULONG id, ULONG flags, ULONG nodeId) {
    return {{PROPSETID_CAMERA_XU, id, flags}, nodeId, 0};
}

class CaptureFilter : public ::testing::Test {
protected:
    CaptureFilter() : kernel(fixture), use(kernel) {
        fixture.AddUsbDevice("1-1", CameraDescriptors());
        fixture.AddNode("video0", "1-1", 0);
        FakeNode& node = kernel.Node("/dev/video0");
        node.units[3] = CameraControls();
        node.units[4] = {{1, uvc_test::Control(2)}};
    }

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

    HRESULT Send(IKsControl* control, KSP_NODE node, std::vector<uint8_t>* data = nullptr) {
        ULONG returned = 0;
        return control->KsProperty(&node.Property, sizeof node, data ? data->data() : nullptr,
                                   data ? static_cast<ULONG>(data->size()) : 0, &returned);
    }

    SysfsFixture fixture;
    FakeKernel kernel;
    kernel::ScopedKernel use;
};

TEST_F(CaptureFilter, TopologyIsTheUnitsInDescriptorOrder) {
    ComPtr<IBaseFilter> filter = Open();
    ComPtr<IKsTopologyInfo> topology;
    ASSERT_EQ(filter->QueryInterface(IID_IKsTopologyInfo, topology.ReleaseAndGetVoidAddressOf()),
              S_OK);
    DWORD count = 0;
    ASSERT_EQ(topology->get_NumNodes(&count), S_OK);
    EXPECT_EQ(count, 3u);
    GUID type{};
    ASSERT_EQ(topology->get_NodeType(0, &type), S_OK);
    EXPECT_FALSE(type == KSNODETYPE_DEV_SPECIFIC);
    for (ULONG i : {1u, 2u}) {
        ASSERT_EQ(topology->get_NodeType(i, &type), S_OK);
        EXPECT_TRUE(type == KSNODETYPE_DEV_SPECIFIC);
    }
    EXPECT_EQ(topology->get_NodeType(3, &type), E_INVALIDARG);
    ComPtr<IKsControl> node;
    EXPECT_EQ(topology->CreateNodeInstance(3, IID_IKsControl, node.ReleaseAndGetVoidAddressOf()),
              E_INVALIDARG);
}

TEST_F(CaptureFilter, RequestsBecomeOneQueryEach) {
    ComPtr<IBaseFilter> filter = Open();
    ComPtr<IKsControl> control = Control(filter);
    std::vector<uint8_t> set{0x1F, 0x10, 0x00, 0xFF};
    EXPECT_EQ(Send(control.Get(), Node(1, kSet, 1), &set), S_OK);
    std::vector<uint8_t> get(4, 0);
    EXPECT_EQ(Send(control.Get(), Node(1, kGet, 1), &get), S_OK);
    EXPECT_EQ(get, set); // the fake keeps what was set

    ComPtr<IKsTopologyInfo> topology;
    ASSERT_EQ(filter->QueryInterface(IID_IKsTopologyInfo, topology.ReleaseAndGetVoidAddressOf()),
              S_OK);
    ComPtr<IKsControl> node;
    ASSERT_EQ(topology->CreateNodeInstance(1, IID_IKsControl, node.ReleaseAndGetVoidAddressOf()),
              S_OK);
    EXPECT_EQ(Send(node.Get(), Node(0, kSetSupport, 1)), S_OK);

    const std::vector<QueryRecord> q = kernel.Queries();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].unit, 3);
    EXPECT_EQ(q[0].selector, 1);
    EXPECT_EQ(q[0].query, UVC_SET_CUR);
    EXPECT_EQ(q[0].size, 4);
    EXPECT_EQ(q[0].data, set);
    EXPECT_EQ(q[1].query, UVC_GET_CUR);
    EXPECT_EQ(q[1].data, std::vector<uint8_t>(4, 0));
    // The probe selector names no control: the unit's first one answers for it.
    EXPECT_EQ(q[2].query, UVC_GET_INFO);
    EXPECT_EQ(q[2].selector, 1);
    EXPECT_EQ(q[2].size, 1);
}

TEST_F(CaptureFilter, OnlyTheCamerasExtensionUnitIsAsked) {
    ComPtr<IBaseFilter> filter = Open();
    ComPtr<IKsControl> control = Control(filter);
    std::vector<uint8_t> data(4, 0);
    KSP_NODE otherSet = Node(1, kSet, 1);
    otherSet.Property.Set = kOtherXu;
    struct Case {
        const char* name;
        KSP_NODE node;
    } cases[] = {
        {"processing unit", Node(1, kSet, 0)},
        {"another vendor's extension unit", Node(1, kSet, 2)},
        {"past the last node", Node(1, kSet, 3)},
        {"another property set", otherSet},
        {"selector past a byte", Node(0x101, kSet, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Send(control.Get(), c.node, &data), ks::uvc::kNotSupportedStatus);
    }
    EXPECT_EQ(Send(control.Get(), Node(1, 0x10000004, 1), &data), E_INVALIDARG);
    EXPECT_TRUE(kernel.Queries().empty());
}

TEST_F(CaptureFilter, SetSupportFollowsTheInfoSetBit) {
    ComPtr<IBaseFilter> filter = Open();
    ComPtr<IKsTopologyInfo> topology;
    ASSERT_EQ(filter->QueryInterface(IID_IKsTopologyInfo, topology.ReleaseAndGetVoidAddressOf()),
              S_OK);
    ComPtr<IKsControl> node;
    ASSERT_EQ(topology->CreateNodeInstance(1, IID_IKsControl, node.ReleaseAndGetVoidAddressOf()),
              S_OK);
    kernel.Node("/dev/video0").units[3][1].info = 0x01; // GET only
    EXPECT_EQ(Send(node.Get(), Node(0, kSetSupport, 1)), ks::uvc::kNotSupportedStatus);
    kernel.Node("/dev/video0").units[3][1].info = 0x03;
    EXPECT_EQ(Send(node.Get(), Node(0, kSetSupport, 1)), S_OK);
    // A node instance answers for its own node only.
    EXPECT_EQ(Send(node.Get(), Node(0, kSetSupport, 2)), ks::uvc::kNotSupportedStatus);
}

TEST_F(CaptureFilter, KernelErrorsBecomeStatuses) {
    ComPtr<IBaseFilter> filter = Open();
    ComPtr<IKsControl> control = Control(filter);
    std::vector<uint8_t> four(4, 0);
    std::vector<uint8_t> five(5, 0);
    // Sizes are the control's own length, as uvcvideo checks.
    EXPECT_EQ(Send(control.Get(), Node(1, kSet, 1), &five),
              HResultFromWin32(ks::uvc::ERROR_INSUFFICIENT_BUFFER));
    // Selector 5 is not in bmControls.
    EXPECT_EQ(Send(control.Get(), Node(5, kSet, 1), &four), ks::uvc::kNotSupportedStatus);
    kernel.Node("/dev/video0").units[3][1].info = 0x01;
    EXPECT_EQ(Send(control.Get(), Node(1, kSet, 1), &four),
              HResultFromWin32(ks::uvc::ERROR_NOT_SUPPORTED));
    kernel.Node("/dev/video0").units[3][1].info = 0x03;
    for (int error : {EPIPE, EPROTO, EIO, ETIMEDOUT, EBUSY}) {
        SCOPED_TRACE(error);
        kernel.Node("/dev/video0").failures.push_back(error);
        EXPECT_EQ(Send(control.Get(), Node(1, kGet, 1), &four), ks::uvc::StatusFromErrno(error));
    }
    // Nothing is retried: one query per request.
    EXPECT_EQ(kernel.Queries().size(), 8u);
}

TEST_F(CaptureFilter, AfterAnUnplugEveryRequestFailsAsGone) {
    ComPtr<IBaseFilter> filter = Open();
    ComPtr<IKsControl> control = Control(filter);
    std::vector<uint8_t> data(4, 0);
    kernel.Unplug("/dev/video0");
    for (ULONG flags : {kSet, kGet})
        EXPECT_EQ(Send(control.Get(), Node(1, flags, 1), &data), sim::kUnpluggedStatus);
    ComPtr<IKsTopologyInfo> topology;
    ASSERT_EQ(filter->QueryInterface(IID_IKsTopologyInfo, topology.ReleaseAndGetVoidAddressOf()),
              S_OK);
    ComPtr<IKsControl> node;
    ASSERT_EQ(topology->CreateNodeInstance(1, IID_IKsControl, node.ReleaseAndGetVoidAddressOf()),
              S_OK);
    EXPECT_EQ(Send(node.Get(), Node(0, kSetSupport, 1)), sim::kUnpluggedStatus);
}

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
    fixture.Write(SysfsFixture::UsbPath("1-1") + "/descriptors", std::string(5, '\x09'));
    ComPtr<IBaseFilter> filter = Open();
    ComPtr<IKsTopologyInfo> topology;
    ASSERT_EQ(filter->QueryInterface(IID_IKsTopologyInfo, topology.ReleaseAndGetVoidAddressOf()),
              S_OK);
    DWORD count = 7;
    EXPECT_EQ(topology->get_NumNodes(&count), ks::uvc::kBadDescriptorsStatus);
    EXPECT_EQ(count, 7u);
}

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
        {EACCES, static_cast<HRESULT>(0x80070005)},
        {EPERM, static_cast<HRESULT>(0x80070005)},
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
}

} // namespace
