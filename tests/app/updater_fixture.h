// The whole program on the headless dialog framework and a simulated camera: a fresh device
// object, device list, notifications and virtual clock per test, and a current directory of
// its own holding the firmware image.
#pragma once
#include "app/updater_app.h"
#include "link/xu_device.h"
#include "platform/devenum/sim/devices.h"
#include "platform/notify/sim/device_events.h"
#include "platform/rt/clock.h"
#include "platform/rt/thread.h"
#include "platform/ui/headless/headless.h"
#include "res/resources.h"
#include "sim/factory_camera.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

inline constexpr int kImageSize = 0x10000;

// An image file's bytes: the signature, then a pattern with no erased block.
inline std::vector<uint8_t> ImageBytes(int size = kImageSize,
                                       const std::string& magic = "QX7D7021") {
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + (i >> 9)) % 0xFE);
    for (size_t i = 0; i < magic.size() && i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(magic[i]);
    return bytes;
}

class UpdaterRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(AfxGetApp(), &theApp);
        ResetXuDeviceForTests();
        notify::ResetForTests();
        ui::ResetStartupRecord();
        ui::SetResourceModule(&res::Module());
        ui::SetUiLanguage(ui::LANG_ENGLISH_NEUTRAL);
        ASSERT_FALSE(m_directory.Native().empty());
        m_oldDirectory = std::filesystem::current_path();
        std::filesystem::current_path(m_directory.Native());
        m_uiThread = std::this_thread::get_id();
    }

    void TearDown() override {
        if (camera) camera->SetRequestHook(nullptr);
        clock.clock.SetHook(nullptr);
        rt::HoldThreadStarts(false);
        rt::JoinAllThreads();
        ResetXuDeviceForTests();
        notify::ResetForTests();
        // The directory itself goes with the fixture, also when the test failed.
        if (!m_oldDirectory.empty()) std::filesystem::current_path(m_oldDirectory);
    }

    void PlugCamera(const sim::FactoryOptions& options = {}) {
        camera = sim::FactoryCamera(options);
        cameraId = devenum::sim::AddCamera(L"USB Camera", camera);
    }

    void PutImage(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(m_directory.Native() / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    // The program as a user starts it; returns when it has ended.
    int Run() { return AfxWinMain(L"/opt/vaneo/CameraUpdater.exe"); }

    // The camera is pulled out: it leaves the device list and the platform reports the removal
    // of its USB interface. Returns when the dialog has handled it.
    void PullCamera() {
        devenum::sim::Unplug(cameraId);
        notify::sim::RemoveUsbDevice(L"\\\\?\\USB#VID_1209&PID_0001#5&1A2B3C4D&0&1");
    }

    bool OnWorker() const { return std::this_thread::get_id() != m_uiThread; }

    // The worker has ended and no box is up: a user can close the dialog now.
    static bool UpdateEnded() { return rt::RunningThreadCount() == 0 && ui::OpenBoxes().empty(); }

    // The main dialog's controls and boxes, as last shown.
    ui::headless::WindowState Control(int id) const {
        return ui.backend.State(IDD_UPDATER_DIALOG, id);
    }
    ui::headless::WindowState MainDialog() const { return ui.backend.State(IDD_UPDATER_DIALOG); }
    std::vector<std::wstring> BoxTexts() const {
        std::vector<std::wstring> texts;
        for (const auto& box : ui.backend.Boxes()) texts.push_back(box.text);
        return texts;
    }

    ui::headless::ScopedHeadless ui;
    rt::ScopedVirtualClock clock;
    devenum::sim::ScopedDevices devices;
    std::shared_ptr<sim::Camera> camera;
    devenum::sim::DeviceId cameraId = 0;

private:
    std::filesystem::path m_oldDirectory;
    TempDir m_directory{"updater-run-"};
    std::thread::id m_uiThread;
};
