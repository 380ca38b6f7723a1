/*
 * Exercises the simulated device enumeration through the platform's COM interfaces. The system
 * device enumerator gives a class enumerator for the video input category, and its monikers bind
 * to a property bag holding FriendlyName and DevicePath, and to a filter. Devices are added,
 * unplugged and made to fail through the devenum::sim calls, and the fixture gives each test an
 * apartment. The tests pin down the empty category, list order, unreadable properties, which
 * filters offer IKsControl, unplugging, injected faults, and plugging while another thread
 * enumerates.
 */
#include "platform/devenum/sim/devices.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

namespace dev = devenum::sim;

// The failing step's result is left in *hr. Any result other than S_OK from the creation returns
// no enumerator; an empty category gives S_FALSE with no enumerator.
ComPtr<IEnumMoniker> VideoDevices(HRESULT* hr) {
    ComPtr<ICreateDevEnum> devEnum;
    *hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                           IID_ICreateDevEnum, devEnum.ReleaseAndGetVoidAddressOf());
    if (*hr != S_OK) return {};
    ComPtr<IEnumMoniker> monikers;
    *hr = devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory,
                                         monikers.ReleaseAndGetAddressOf(), 0);
    return monikers;
}

// Each device as "name|path", with "-" for a property that cannot be read.
std::vector<std::wstring> Listing() {
    HRESULT hr;
    ComPtr<IEnumMoniker> monikers = VideoDevices(&hr);
    std::vector<std::wstring> out;
    if (!monikers) return out;
    monikers->Reset();
    ComPtr<IMoniker> moniker;
    // Any result other than S_OK ends the listing, so a Next that fails partway gives a shorter or
    // empty list.
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                          bag.ReleaseAndGetVoidAddressOf()))) {
            // A device whose bag cannot be bound still gets a line, which keeps the lines in
            // device order.
            out.push_back(L"<no bag>");
            continue;
        }
        std::wstring line;
        for (const wchar_t* name : {L"FriendlyName", L"DevicePath"}) {
            VARIANT v;
            VariantInit(&v);
            // The length comes from SysStringLen, so a value with an embedded NUL is kept whole.
            // VariantClear frees the string on each pass.
            line += bag->Read(name, &v, nullptr) == S_OK
                        ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal))
                        : L"-";
            line += L"|";
            VariantClear(&v);
        }
        out.push_back(line);
    }
    return out;
}

class DevEnum : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    dev::ScopedDevices devices;
};

TEST_F(DevEnum, EmptyCategoryIsSFalseWithoutEnumerator) {
    HRESULT hr;
    EXPECT_FALSE(VideoDevices(&hr));
    EXPECT_EQ(hr, S_FALSE);
}

TEST_F(DevEnum, EnumeratorCannotBeCreatedWithoutApartment) {
    dev::AddCamera(L"Cam", sim::Camera::Create());
    HRESULT hr = S_OK;
    // The thread enters no apartment, so creation fails before any device is seen.
    std::thread([&] { VideoDevices(&hr); }).join();
    EXPECT_EQ(hr, CO_E_NOTINITIALIZED);
}

TEST_F(DevEnum, DevicesInOrderWithUnreadableProperties) {
    dev::AddDevice({L"A", L"pa", nullptr});
    dev::AddDevice({std::nullopt, L"pb", nullptr});
    dev::AddDevice({L"C", std::nullopt, nullptr});
    // The fourth field fails the bag binding, which gives the "<no bag>" line.
    dev::AddDevice({L"D", L"pd", nullptr, E_FAIL});
    dev::AddDevice({std::wstring(L"E\0x", 3), L"pe", nullptr});
    EXPECT_EQ(Listing(), (std::vector<std::wstring>{L"A|pa|", L"-|pb|", L"C|-|", L"<no bag>",
                                                    std::wstring(L"E\0x|pe|", 7)}));
}

TEST_F(DevEnum, BindingGivesTheCameraFilterOrAPlainOne) {
    auto camera = sim::Camera::Create();
    dev::AddCamera(L"Cam", camera);
    dev::AddDevice({L"Other", L"p", nullptr});
    // S_OK keeps the bag; the fifth field fails binding the filter.
    dev::AddDevice({L"Broken", L"p", nullptr, S_OK, E_FAIL});
    HRESULT hr;
    ComPtr<IEnumMoniker> monikers = VideoDevices(&hr);
    ASSERT_TRUE(monikers);
    IMoniker* raw[3] = {};
    ULONG fetched = 0;
    ASSERT_EQ(monikers->Next(3, raw, &fetched), S_OK);
    ComPtr<IMoniker> m0(raw[0]), m1(raw[1]), m2(raw[2]);

    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(
        m0->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.ReleaseAndGetVoidAddressOf()),
        S_OK);
    ComPtr<IKsControl> control;
    EXPECT_EQ(filter->QueryInterface(IID_IKsControl, control.ReleaseAndGetVoidAddressOf()), S_OK);

    ASSERT_EQ(
        m1->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.ReleaseAndGetVoidAddressOf()),
        S_OK);
    // A device without a camera binds a plain filter that refuses IKsControl.
    EXPECT_EQ(filter->QueryInterface(IID_IKsControl, control.ReleaseAndGetVoidAddressOf()),
              E_NOINTERFACE);
    EXPECT_EQ(
        m2->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.ReleaseAndGetVoidAddressOf()),
        E_FAIL);
    // The failed bind leaves filter empty even though it held the plain filter just before.
    EXPECT_FALSE(filter);
    EXPECT_EQ(monikers->Next(1, raw, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
}

TEST_F(DevEnum, UnplugRemovesTheDeviceAndUnplugsItsCamera) {
    auto camera = sim::Camera::Create();
    const dev::DeviceId id = dev::AddCamera(L"Cam", camera);
    dev::AddCamera(L"Second", sim::Camera::Create());
    HRESULT hr;
    ComPtr<IEnumMoniker> before = VideoDevices(&hr);
    ComPtr<IMoniker> moniker;
    ASSERT_EQ(before->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr), S_OK);

    EXPECT_TRUE(dev::Unplug(id));
    EXPECT_FALSE(dev::Unplug(id));
    EXPECT_FALSE(camera->IsPlugged());
    EXPECT_EQ(dev::DeviceCount(), 1);
    // AddCamera builds the device path from the name, as this line shows.
    EXPECT_EQ(Listing(),
              (std::vector<std::wstring>{L"Second|\\\\?\\usb#vid_0000&pid_0000#Second|"}));
    // A moniker taken before the removal no longer binds.
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                    filter.ReleaseAndGetVoidAddressOf()),
              HResultFromWin32(ERROR_DEVICE_NOT_CONNECTED));
}

TEST_F(DevEnum, EnumeratorFaults) {
    dev::AddCamera(L"Cam", sim::Camera::Create());
    // Next fails from its first call, so the listing is empty even with a camera plugged.
    dev::FailNextFrom(0, E_FAIL);
    EXPECT_TRUE(Listing().empty());
    dev::FailCategory(E_OUTOFMEMORY);
    HRESULT hr;
    EXPECT_FALSE(VideoDevices(&hr));
    EXPECT_EQ(hr, E_OUTOFMEMORY);
}

TEST_F(DevEnum, PlugAndUnplugWhileAnotherThreadEnumerates) {
    std::atomic<bool> done{false};
    std::thread enumerating([&] {
        // This thread needs its own apartment, as EnumeratorCannotBeCreatedWithoutApartment shows.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        while (!done.load()) Listing();
    });
    // Each camera is unplugged right after it is added, so the count is 0 once the loop ends,
    // whatever the other thread saw.
    for (int i = 0; i < 200; ++i) dev::Unplug(dev::AddCamera(L"Cam", sim::Camera::Create()));
    done.store(true);
    enumerating.join();
    EXPECT_EQ(dev::DeviceCount(), 0);
}

} // namespace
