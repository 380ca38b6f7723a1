// camera-updater-sim: the updater in a real window (GTK) on a simulated camera whose flash lives
// in a file in the user's state directory, so the camera remembers an update from one run to the
// next. The camera answers each extension-unit request after a short transport delay, as a USB
// camera would, so the progress of an update can be watched.
#include "app/updater_app.h"
#include "platform/devenum/sim/devices.h"
#include "platform/rt/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/gtk/text.h"
#include "res/resources.h"
#include "sim/factory_camera.h"
#include "sim/flash_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr DWORD kTransportDelayMs = 1;

int Fail(const std::string& text) {
    std::fprintf(stderr, "camera-updater-sim: %s\n", text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (!ui::gtk::StartGtk(&argc, &argv)) return Fail("cannot open the display");

    const std::filesystem::path flashPath = sim::DefaultFlashFilePath();
    if (flashPath.empty()) return Fail("no state directory: set HOME or XDG_STATE_HOME");
    std::shared_ptr<sim::Camera> camera = sim::FactoryCamera();
    std::vector<uint8_t>& flash = camera->controller.flash.memory;
    std::string error;
    switch (sim::LoadFlashFile(flashPath, flash, &error)) {
    case sim::FlashFileStatus::Loaded:
        break;
    case sim::FlashFileStatus::Missing:
        // First use: the camera as it left the factory.
        if (!sim::SaveFlashFile(flashPath, flash, &error)) return Fail(error);
        break;
    case sim::FlashFileStatus::Failed:
        return Fail(error + " (delete it for a camera fresh from the factory)");
    }
    // Nobody reads the request trace here: keeping it would only grow with every update.
    camera->SetTracing(false);
    camera->SetRequestHook([](int, const sim::Request&) { Sleep(kTransportDelayMs); });
    devenum::sim::AddCamera(L"USB Camera", camera);

    ui::gtk::GtkBackend backend;
    ui::SetBackend(&backend);
    ui::SetResourceModule(&res::Module());
    // The application object lives in a library; naming it keeps it in the program.
    if (AfxGetApp() != &theApp) return Fail("no application object");
    const int result = AfxWinMain(ui::gtk::FromUtf8(argv[0]));

    // A close during an update leaves the worker running: pulled out, the camera takes no
    // more requests, and the flash is kept as far as the update got.
    camera->Unplug();
    if (!sim::SaveFlashFile(flashPath, flash, &error)) Fail(error);
    std::fflush(nullptr);
    // The worker may still be waiting on the user-interface thread; it ends with the process.
    std::_Exit(result);
}
