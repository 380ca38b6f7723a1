// The whole updater in a real window on a simulated factory camera, in virtual time: the
// program runs on the test's thread, a driver acts from another. The update can be held at the
// programming of a chosen flash address, so what the window shows mid-way is certain.
#pragma once
#include "gui_fixture.h"
#include "widgets.h"
#include "x_tools.h"

#include "platform/devenum/sim/devices.h"
#include "platform/rt/clock.h"
#include "sim/factory_camera.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>

namespace gui {

inline constexpr char kMainTitle[] = "Camera Updater";
inline constexpr char kAboutTitle[] = "About Camera Updater";

// The firmware image a user would get: the factory flash with the image signature in front and
// a newer version string.
std::vector<uint8_t> NewerImage();

// Holds the update worker at the request that programs one flash address until released.
class WriteGate {
public:
    void Attach(const std::shared_ptr<sim::Camera>& camera);
    void HoldAt(uint32_t address);
    // True once the worker is held there.
    bool WaitHeld(std::chrono::milliseconds timeout = 20s);
    void Release();

private:
    void OnRequest(const sim::Request& r);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<uint32_t> m_target;
    std::optional<uint32_t> m_heldAt;
};

// What a control of the main dialog shows, read on the GTK thread.
struct ControlView {
    bool found = false;
    bool visible = false;
    std::string text;
    double fraction = 0;
    Rect rect; // in the main window's pixels
};

class UpdaterSession : public GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void PlugFactoryCamera();
    void PutImage(const std::vector<uint8_t>& bytes, const std::string& name = "firmware.src");
    // The program as a user starts it; returns when it has ended.
    int Run();

    // GTK thread only.
    static ControlView ViewOf(int id);
    // From the driver.
    static ControlView Control(int id) {
        return Read([id] { return ViewOf(id); });
    }
    // Waits for the main window; its X id goes to `xid`.
    static bool WaitForMain(unsigned long* xid) { return WaitForWindow(kMainTitle, xid); }

    rt::ScopedVirtualClock clock;
    devenum::sim::ScopedDevices devices;
    std::shared_ptr<sim::Camera> camera;
    WriteGate gate;

private:
    std::filesystem::path m_oldDirectory;
    std::filesystem::path m_directory;
};

// Pixel tests of a screenshot.
bool IsStatusGreen(Rgb p);
// Black text on green: at least `minGreen` of the area green, some pixels black, and nothing
// but green, black and their blends.
bool BlackOnGreen(const Image& image, Rect area, double minGreen = 0.6);
// Counts behind BlackOnGreen, for failure messages.
std::string DescribeArea(const Image& image, Rect area);
// The share of the bar's middle row covered by the fill.
double FilledShare(const Image& image, Rect bar);

} // namespace gui
