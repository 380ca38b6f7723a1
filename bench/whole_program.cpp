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
#ifdef CU_BENCH_GTK
#include "platform/ui/gtk/gtk_backend.h"
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

bool g_gtkStarted = false;
#ifdef CU_BENCH_GTK
constexpr guint kGiveUpSeconds = 60;
#endif

// Times the programming requests as the camera receives them.
class ProgrammingTimer {
public:
    void Attach(sim::Camera& camera) {
        camera.SetRequestHook([this](int, const sim::Request& r) {
            // A flash transfer whose control byte does not ask for a read.
            if (r.selector != 3 || !r.IsSet() || r.sent.size() != 11 || (r.sent[2] & 0x80)) return;
            const Clock::time_point now = Clock::now();
            if (m_blocks++ == 0) m_first = now;
            m_last = now;
        });
    }
    void Fill(ProgramRun& run) const {
        run.blocks = m_blocks;
        run.programmingSeconds = std::chrono::duration<double>(m_last - m_first).count();
    }

private:
    int m_blocks = 0;
    Clock::time_point m_first{};
    Clock::time_point m_last{};
};

bool HoldsImage(const sim::Camera& camera, const std::vector<uint8_t>& image) {
    const std::vector<uint8_t>& flash = camera.controller.flash.memory;
    return flash.size() == image.size() && std::equal(image.begin(), image.end(), flash.begin());
}

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return 0;
}

// The peak from here on: the kernel's high-water mark starts again at the current size.
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A directory of its own holding the image, as the program's current directory.
class ImageDirectory {
public:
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

int RunProgram(Face face, ProgramRun& run) {
    // The application object lives in a library; naming it keeps it in the program.
    if (AfxGetApp() != &theApp) return -1;
    if (face == Face::Headless) {
        ui::headless::ScopedHeadless ui;
        ui.backend.Then([] { return rt::RunningThreadCount() == 0; },
                        [] { ui::headless::ClickCloseBox(IDD_UPDATER_DIALOG); });
        const int result = AfxWinMain(L"/opt/vaneo/CameraUpdater.exe");
        for (const ui::headless::Event& e : ui.backend.Events())
            run.positionsShown += e.what == ui::Change::Position;
        return result;
    }
#ifdef CU_BENCH_GTK
    ui::gtk::GtkBackend backend;
    ui::SetBackend(&backend);
    // Once the worker has ended the dialog is closed as a user would, on the GTK thread.
    const int listener = rt::AddThreadListener([] {
        g_idle_add(
            [](gpointer) -> gboolean {
                if (rt::RunningThreadCount() == 0)
                    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CLOSE, 0, 0);
                return G_SOURCE_REMOVE;
            },
            nullptr);
    });
    // Nobody answers a box here: a run that cannot finish is given up rather than left hanging.
    const guint giveUp = g_timeout_add_seconds(
        kGiveUpSeconds,
        [](gpointer) -> gboolean {
            if (auto* dialog = dynamic_cast<CLumorakDlg*>(AfxGetMainWnd()))
                rt::AbandonThread(dialog->m_hThread);
            ui::AbortLoops(true);
            return G_SOURCE_REMOVE;
        },
        nullptr);
    const int result = AfxWinMain(L"/opt/vaneo/CameraUpdater.exe");
    if (!ui::LoopsAborted()) g_source_remove(giveUp);
    rt::RemoveThreadListener(listener);
    ui::AbortLoops(false);
    ui::SetBackend(nullptr);
    return result;
#else
    return -1;
#endif
}

} // namespace

bool StartGtkFace(int* argc, char*** argv) {
#ifdef CU_BENCH_GTK
    g_gtkStarted = ui::gtk::StartGtk(argc, argv);
#else
    (void)argc;
    (void)argv;
#endif
    return g_gtkStarted;
}

bool GtkFaceAvailable() {
    return g_gtkStarted;
}

ProgramRun RunWholeProgram(Face face, int32_t imageSize) {
    ProgramRun run;
    if (face == Face::Gtk && !g_gtkStarted) return run;
    ResetXuDeviceForTests();
    notify::ResetForTests();
    ui::ResetStartupRecord();
    ui::SetResourceModule(&res::Module());
    ui::SetUiLanguage(ui::LANG_ENGLISH_NEUTRAL);
    const std::vector<uint8_t> image = ImageBytes(imageSize);
    ImageDirectory directory(image);
    rt::ScopedVirtualClock clock;
    devenum::sim::ScopedDevices devices;
    std::shared_ptr<sim::Camera> camera = sim::FactoryCamera(CameraOptions(imageSize));
    camera->SetTracing(false);
    // The search reads the chip id twice; a failed second read makes the camera a 128 KiB one.
    if (imageSize == k128K) camera->FailAt(3, E_FAIL);
    ProgrammingTimer timer;
    timer.Attach(*camera);
    devenum::sim::AddCamera(L"USB Camera", camera);

    ResetPeakMemory();
    run.baseKb = StatusKb("VmRSS");
    RunProgram(face, run);
    run.peakKb = StatusKb("VmHWM");
    rt::JoinAllThreads();

    camera->SetRequestHook(nullptr);
    timer.Fill(run);
    run.updated = HoldsImage(*camera, image);
    ResetXuDeviceForTests();
    notify::ResetForTests();
    return run;
}

ProgramRun RunWithoutWindows(int32_t imageSize) {
    ProgramRun run;
    rt::ScopedVirtualClock clock;
    const std::vector<uint8_t> image = ImageBytes(imageSize);
    std::shared_ptr<sim::Camera> camera = sim::FactoryCamera(CameraOptions(imageSize));
    camera->SetTracing(false);
    ProgrammingTimer timer;
    timer.Attach(*camera);
    CXuDevice device;
    Prepare(device, camera, image);
    RunUpdate(device);
    camera->SetRequestHook(nullptr);
    timer.Fill(run);
    run.updated = HoldsImage(*camera, image);
    return run;
}

} // namespace bench
