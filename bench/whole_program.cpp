/*
 * Runs the whole updater program against a simulated camera registered with the simulated device
 * list. RunWholeProgram resets the shared state and writes the image into a working directory of
 * its own. It then attaches a RequestTimer to the camera and enters the program. Once the program
 * returns, it joins every thread and reads the timings, the virtual sleep and whether the flash
 * now equals the image. On the headless face, a back-end rule clicks the dialog's close box once
 * no thread runs any longer; the position changes it logged are then counted.
 */
#include "bench/whole_program.h"

#include "app/updater_app.h"
#include "app/updater_dlg.h"
#include "bench/scenario.h"
#include "link/xu_device.h"
#include "platform/devenum/sim/devices.h"
#include "platform/notify/notify.h"
#include "platform/rt/clock.h"
#include "platform/rt/thread.h"
#include "platform/ui/app.h"
#include "platform/ui/headless/headless.h"
#include "platform/ui/resources.h"
#include "res/resources.h"
#include "sim/factory_camera.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace bench {
namespace {

// A flash of any size other than the image's counts as not holding it, even when its start
// matches.
bool HoldsImage(const sim::Camera& camera, const std::vector<uint8_t>& image) {
    const std::vector<uint8_t>& flash = camera.controller.flash.memory;
    return flash.size() == image.size() && std::equal(image.begin(), image.end(), flash.begin());
}

// A directory of its own holding the image, as the program's current directory.
class ImageDirectory {
public:
    // m_old is declared first, so the working directory is captured before the constructor body
    // changes it; the process id keeps concurrent processes apart, and a leftover directory of
    // that name is wiped first.
    explicit ImageDirectory(const std::vector<uint8_t>& image)
        : m_old(std::filesystem::current_path()),
          m_path(std::filesystem::temp_directory_path() /
                 ("camera-updater-bench-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
        std::ofstream out(m_path / "camera.src", std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
        out.close();
        std::filesystem::current_path(m_path);
    }
    // The old directory is restored before the removal, so the process never stays in a deleted
    // directory.
    ~ImageDirectory() {
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_path);
    }
    ImageDirectory(const ImageDirectory&) = delete;
    ImageDirectory& operator=(const ImageDirectory&) = delete;

private:
    std::filesystem::path m_old;
    std::filesystem::path m_path;
};

// Returns -1 when the application object is not theApp; the GTK face returns before any events are
// counted, so positionsShown stays 0 there.
int RunProgram(Face face, ProgramRun& run) {
    // The application object lives in a library; naming it keeps it in the program.
    if (AfxGetApp() != &theApp) return -1;
    if (face == Face::Gtk) return RunGtkProgram();
    ui::headless::ScopedHeadless ui;
    // The condition is checked by the headless back end, and the close click comes only once the
    // running thread count reaches zero.
    ui.backend.Then([] { return rt::RunningThreadCount() == 0; },
                    [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });
    const int result = AfxWinMain(L"/opt/vaneo/CameraUpdater.exe");
    for (const ui::headless::Event& e : ui.backend.Events())
        run.positionsShown += e.what == ui::Change::Position;
    return result;
}

} // namespace

ProgramRun RunWholeProgram(Face face, int32_t imageSize, bool paced) {
    ProgramRun run;
    // Without a GTK face, the default ProgramRun comes back with updated false and no requests.
    if (face == Face::Gtk && !GtkFaceAvailable()) return run;
    ResetXuDeviceForTests();
    notify::ResetForTests();
    ui::ResetStartupRecord();
    ui::SetResourceModule(&res::Module());
    ui::SetUiLanguage(ui::LANG_ENGLISH_NEUTRAL);
    const std::vector<uint8_t> image = ImageBytes(imageSize);
    // Declared before the clock, the device list and the camera, so those are destroyed first and
    // the directory last.
    ImageDirectory directory(image);
    rt::ScopedVirtualClock clock;
    devenum::sim::ScopedDevices devices;
    std::shared_ptr<sim::Camera> camera = sim::FactoryCamera(CameraOptions(imageSize));
    camera->SetTracing(false);
    // The search reads the chip id twice; a failed second read makes the camera a 128 KiB one.
    if (imageSize == k128K) camera->FailAt(3, E_FAIL);
    RequestTimer timer(imageSize, paced);
    timer.Attach(*camera);
    devenum::sim::AddCamera(L"USB Camera", camera);

    RunProgram(face, run);
    // All threads are joined before the hook is cleared and the timer is read, so no request can
    // still be counted afterwards.
    rt::JoinAllThreads();

    // Cleared before `timer` is destroyed at the end of this function, as Attach requires.
    camera->SetRequestHook(nullptr);
    run.requests = timer.Result();
    run.pausedSeconds = static_cast<double>(clock.clock.SleptMs()) / 1000;
    run.updated = HoldsImage(*camera, image);
    // Reset again so that the next run, in the same process, starts from clean device and
    // notification state.
    ResetXuDeviceForTests();
    notify::ResetForTests();
    return run;
}

} // namespace bench
