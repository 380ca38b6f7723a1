// camera-updater-headless-sim: the whole program without a window on a simulated factory camera,
// with the firmware image looked for in the current directory (demo-image writes one). It prints
// what the user saw and the number of extension-unit requests the camera answered, so builds for
// different systems can be compared line by line.
#include "app/updater_app.h"
#include "main/headless_user.h"
#include "platform/devenum/sim/devices.h"
#include "platform/ui/app.h"
#include "platform/ui/resources.h"
#include "res/resources.h"
#include "sim/factory_camera.h"

#include <cstdio>
#include <cstdlib>

int main() {
    ui::headless::ScopedHeadless ui;
    ui::SetResourceModule(&res::Module());
    ui::SetUiLanguage(ui::LANG_ENGLISH_NEUTRAL);
    std::shared_ptr<sim::Camera> camera = sim::FactoryCamera();
    camera->SetTracing(false);
    devenum::sim::AddCamera(L"USB Camera", camera);
    program::PlayHeadlessUser(ui.backend, stdout);
    // The application object lives in a library; naming it keeps it in the program.
    if (AfxGetApp() != &theApp) return 1;
    const int result = AfxWinMain(L"camera-updater-headless-sim");
    program::PrintSeen(ui.backend, result, stdout);
    std::printf("requests: %d\n", camera->RequestCount());
    std::fflush(nullptr);
    // A worker still running (the dialog was closed under it) ends with the process.
    std::_Exit(result);
}
