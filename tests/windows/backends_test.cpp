/*
 * Calls the platform directly: COM apartment initialisation and the system device enumerator on a
 * fresh thread, BSTR and VARIANT memory handling, and the cases where device-notification
 * registration fails.
 */
#include "platform/devenum/devenum.h"
#include "platform/notify/notify.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Each case on a thread of its own, so its apartment starts uninitialised.
template <class Body> void OnNewThread(Body body) {
    // Joining before return keeps the body's references valid and finishes each case before the
    // next starts.
    std::thread thread(body);
    thread.join();
}

TEST(Win32Devenum, CreatingNeedsTheApartmentAndAnEmptyCategoryIsSFalse) {
    OnNewThread([] {
        ICreateDevEnum* devEnum = nullptr;
        // Before this thread calls CoInitializeEx, creation fails and leaves the pointer null.
        EXPECT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum)),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(devEnum, nullptr);

        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
        // A second initialisation on the same thread gives S_FALSE rather than S_OK.
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
        ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum)),
                  S_OK);
        // The holder keeps the first enumerator and releases it when the body ends, even after
        // devEnum is reused below.
        ComPtr<ICreateDevEnum> holder(devEnum);
        IEnumMoniker* monikers = nullptr;
        // S_FALSE with a null enumerator is the result for a category with no devices.
        EXPECT_EQ(devEnum->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0),
                  S_FALSE);
        EXPECT_EQ(monikers, nullptr);
        EXPECT_EQ(CoCreateInstance(CLSID_VideoInputDeviceCategory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ICreateDevEnum, reinterpret_cast<void**>(&devEnum)),
                  REGDB_E_CLASSNOTREG);
    });
}

TEST(Win32Devenum, StringsComeFromThePlatformsAllocator) {
    // An embedded null at index 1, so the length 3 must be given explicitly.
    const wchar_t text[] = {L'a', L'\0', L'\x4E2D'};
    BSTR copy = SysAllocStringLen(text, 3);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(SysStringLen(copy), 3u);
    EXPECT_EQ(std::wstring(copy, 3), std::wstring(text, 3));
    // The allocator adds a terminator after the three counted characters.
    EXPECT_EQ(copy[3], L'\0');
    VARIANT variant;
    VariantInit(&variant);
    variant.vt = VT_BSTR;
    variant.bstrVal = copy;
    // VariantClear frees the BSTR, so copy is not freed again.
    EXPECT_EQ(VariantClear(&variant), S_OK);
    EXPECT_EQ(variant.vt, VT_EMPTY);
    EXPECT_EQ(variant.bstrVal, nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
}

TEST(Win32Notify, RegistrationNeedsARealWindowAndAnInterfaceFilter) {
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = GUID_DEVINTERFACE_USB_DEVICE;
    // A window the dialog back end does not show has no real window to register.
    EXPECT_EQ(RegisterDeviceNotificationW(reinterpret_cast<HWND>(&filter), &filter,
                                          DEVICE_NOTIFY_WINDOW_HANDLE),
              nullptr);
    // A null window is rejected as well.
    EXPECT_EQ(RegisterDeviceNotificationW(nullptr, &filter, DEVICE_NOTIFY_WINDOW_HANDLE), nullptr);
    DEV_BROADCAST_VOLUME volume{sizeof volume, DBT_DEVTYP_VOLUME, 0, 0, 0};
    // A volume filter is rejected even with the same window.
    EXPECT_EQ(RegisterDeviceNotificationW(reinterpret_cast<HWND>(&filter), &volume,
                                          DEVICE_NOTIFY_WINDOW_HANDLE),
              nullptr);
    EXPECT_FALSE(UnregisterDeviceNotification(nullptr));
}

} // namespace
