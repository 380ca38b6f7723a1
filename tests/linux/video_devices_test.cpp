// The video input devices of a machine as the enumerator lists them, over a fixture tree of
// /sys and /dev: uvcvideo capture nodes only, in numeric order, unreadable ones included.
#include "backend_switch.h"
#include "fake_kernel.h"
#include "platform/devenum/linux/video_devices.h"
#include "platform/ks/linux/status.h"
#include "platform/utf8.h"
#include "uvc_descriptors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

using namespace uvc_test;

// Each test gets its own fixture tree of /sys and /dev, a FakeKernel over that tree, and `use`,
// which installs the fake kernel for the code under test. Members are built in the order they are
// declared: fixture, then kernel, then use. Reordering them would hand FakeKernel an unbuilt
// fixture.
class VideoDevices : public ::testing::Test {
protected:
    // The apartment is entered on the test thread only. A thread that never enters one cannot
    // create the enumerator, as NoEnumeratorBeforeTheApartment checks.
    VideoDevices() : kernel(fixture), use(kernel) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }

    // Adds a USB camera at `port` with two uvcvideo nodes on interface 0, differing only in the 0
    // and 1 arguments. The capture node gets controls for unit 3, which is the camera's extension
    // unit id in CameraDescriptors. The metadata node reports only metadata capture and streaming,
    // so each camera should be listed once.
    void AddCamera(const std::string& port, const std::string& capture, const std::string& meta,
                   const std::string& card) {
        fixture.AddUsbDevice(port, CameraDescriptors());
        fixture.AddNode(capture, port, 0, "uvcvideo", 0, card);
        fixture.AddNode(meta, port, 0, "uvcvideo", 1, card);
        kernel.Node("/dev/" + capture).card = card;
        kernel.Node("/dev/" + capture).units[3] = CameraControls();
        kernel.Node("/dev/" + meta).card = card;
        kernel.Node("/dev/" + meta).deviceCaps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
    }

    // What the enumerator gives: names and paths of each device, in its order.
    std::vector<std::pair<std::wstring, std::wstring>> Listed() {
        // Gathers the FriendlyName and DevicePath of every moniker in the video input category.
        // When the category is empty, CreateClassEnumerator gives S_FALSE and leaves monikers
        // null, so the early return keeps it from being dereferenced.
        std::vector<std::pair<std::wstring, std::wstring>> out;
        ComPtr<ICreateDevEnum> devEnum;
        EXPECT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICreateDevEnum, devEnum.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        ComPtr<IEnumMoniker> monikers;
        if (devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory,
                                           monikers.ReleaseAndGetAddressOf(), 0) != S_OK)
            return out;
        monikers->Reset();
        ComPtr<IMoniker> moniker;
        // ReleaseAndGetAddressOf drops the previous moniker before Next stores the following one.
        while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
            ComPtr<IPropertyBag> bag;
            EXPECT_EQ(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                             bag.ReleaseAndGetVoidAddressOf()),
                      S_OK);
            out.emplace_back(Read(bag.Get(), L"FriendlyName"), Read(bag.Get(), L"DevicePath"));
        }
        return out;
    }

    // Yields "?" when a property cannot be read, so a missing name or path fails the comparison
    // with a visible value. A successful read is taken to hold a BSTR.
    static std::wstring Read(IPropertyBag* bag, const wchar_t* name) {
        VARIANT value;
        VariantInit(&value);
        if (bag->Read(name, &value, nullptr) != S_OK) return L"?";
        std::wstring text(value.bstrVal, SysStringLen(value.bstrVal));
        VariantClear(&value);
        return text;
    }

    // Binds the n-th device's filter.
    HRESULT Bind(size_t n) {
        ComPtr<ICreateDevEnum> devEnum;
        CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                         devEnum.ReleaseAndGetVoidAddressOf());
        ComPtr<IEnumMoniker> monikers;
        devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory,
                                       monikers.ReleaseAndGetAddressOf(), 0);
        ComPtr<IMoniker> moniker;
        // Next runs n + 1 times, so the moniker left is the n-th, counting from 0. Bind(0) calls
        // it once. Fewer devices than that gives E_FAIL.
        for (size_t i = 0; i <= n; ++i)
            if (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) != S_OK) return E_FAIL;
        ComPtr<IBaseFilter> filter;
        return moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                     filter.ReleaseAndGetVoidAddressOf());
    }

    // DevicePath is expected to be the USB device's sysfs path, not the /dev node, widened from
    // UTF-8.
    static std::wstring Path(const std::string& port) {
        return text::FromUtf8(SysfsFixture::UsbPath(port));
    }

    SysfsFixture fixture;
    FakeKernel kernel;
    kernel::ScopedKernel use;
};

TEST_F(VideoDevices, NoNodeMeansAnEmptyCategory) {
    ComPtr<ICreateDevEnum> devEnum;
    ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                               IID_ICreateDevEnum, devEnum.ReleaseAndGetVoidAddressOf()),
              S_OK);
    ComPtr<IEnumMoniker> monikers;
    EXPECT_EQ(devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory,
                                             monikers.ReleaseAndGetAddressOf(), 0),
              S_FALSE);
    // An empty category hands back no enumerator at all, not an empty one.
    EXPECT_FALSE(monikers);
}

// The cameras are added out of order, and "video10" sorts before "video2" as text. The expected
// list therefore shows the numeric order 2 before 10. The video0 node of another driver and the
// subdev class entry must both be skipped.
TEST_F(VideoDevices, CaptureNodesOfUvcvideoInNumericOrder) {
    AddCamera("1-2", "video10", "video11", "Second Camera");
    AddCamera("1-1", "video2", "video3", "USB Camera");
    // Another driver's capture node.
    fixture.AddUsbDevice("1-3", CameraDescriptors());
    fixture.AddNode("video0", "1-3", 0, "other", 0);
    kernel.Node("/dev/video0").driver = "other";
    // A class entry that is no node.
    fixture.Write("/sys/class/video4linux/v4l-subdev0/name", "subdev\n");

    const std::vector<std::pair<std::wstring, std::wstring>> expected{
        {L"USB Camera", Path("1-1")}, {L"Second Camera", Path("1-2")}};
    EXPECT_EQ(Listed(), expected);
    EXPECT_EQ(Bind(0), S_OK);
    // Bind's filter is released when Bind returns, so binding must leave no descriptor of the fake
    // kernel open.
    EXPECT_EQ(kernel.OpenDescriptors(), 0);
}

// The node is listed from sysfs even though opening it fails. Binding turns EACCES into
// kAccessDeniedStatus. Only video0 is reported as unopenable, although the metadata node video1
// fails to open as well.
TEST_F(VideoDevices, AnUnreadableNodeIsListedAndItsBindingSaysWhy) {
    AddCamera("1-1", "video0", "video1", "USB Camera");
    kernel.Node("/dev/video0").openError = EACCES;
    kernel.Node("/dev/video1").openError = EACCES;
    const std::vector<std::pair<std::wstring, std::wstring>> expected{{L"USB Camera", Path("1-1")}};
    EXPECT_EQ(Listed(), expected);
    EXPECT_EQ(Bind(0), ks::uvc::kAccessDeniedStatus);
    const auto unopenable = devenum::v4l2::UnopenableDevices();
    ASSERT_EQ(unopenable.size(), 1u);
    EXPECT_EQ(unopenable[0].name, "video0");
    EXPECT_EQ(unopenable[0].openError, EACCES);
}

TEST_F(VideoDevices, ANodeThatVanishesBeforeBindingFailsToBind) {
    AddCamera("1-1", "video0", "video1", "USB Camera");
    ComPtr<ICreateDevEnum> devEnum;
    CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                     devEnum.ReleaseAndGetVoidAddressOf());
    ComPtr<IEnumMoniker> monikers;
    ASSERT_EQ(devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory,
                                             monikers.ReleaseAndGetAddressOf(), 0),
              S_OK);
    ComPtr<IMoniker> moniker;
    ASSERT_EQ(monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr), S_OK);
    // Both the fake kernel and the sysfs tree drop the node, so the moniker made earlier points at
    // nothing.
    kernel.Unplug("/dev/video0");
    fixture.RemoveNode("video0");
    ComPtr<IBaseFilter> filter;
    EXPECT_TRUE(FAILED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                             filter.ReleaseAndGetVoidAddressOf())));
    EXPECT_FALSE(filter);
    // And it is no longer listed.
    EXPECT_TRUE(Listed().empty());
}

TEST_F(VideoDevices, NoEnumeratorBeforeTheApartment) {
    // A fresh thread has not entered the test thread's apartment, so creation must fail with
    // CO_E_NOTINITIALIZED. join keeps the check within the test's lifetime.
    std::thread([] {
        ComPtr<ICreateDevEnum> devEnum;
        EXPECT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICreateDevEnum, devEnum.ReleaseAndGetVoidAddressOf()),
                  CO_E_NOTINITIALIZED);
    }).join();
}

} // namespace
