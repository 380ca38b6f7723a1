// camera-updater-headless: the updater on the UVC cameras plugged into this machine, without a
// window. The headless dialog back end plays the user (every box answered with its default
// button, the dialog closed once the update has ended) and prints what the user saw. The
// firmware image is looked for in the current directory.
//
//     camera-updater-headless               the program
//     camera-updater-headless --128k FILE   the update procedure alone, with a 128 KiB image
#include "main/headless_user.h"
#include "main/linux_program.h"
#include "main/procedure_run.h"
#include "platform/ui/resources.h"
#include "res/resources.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    ui::headless::ScopedHeadless ui;
    ui::SetResourceModule(&res::Module());
    ui::SetUiLanguage(ui::LANG_ENGLISH_NEUTRAL);
    int result = 0;
    if (argc == 3 && std::string(argv[1]) == "--128k") {
        const std::string image = argv[2];
        result = program::RunUpdateProcedure(FLASH_SIZE_128K,
                                             std::wstring(image.begin(), image.end()), stdout);
    } else if (argc == 1) {
        program::PlayHeadlessUser(ui.backend, stdout);
        // A person takes a moment to read a box; a removal notice that comes meanwhile is
        // handled first, as in the window.
        ui.backend.SetReadingTime(std::chrono::milliseconds(1000));
        result = program::RunOnLinux(L"camera-updater-headless");
        program::PrintSeen(ui.backend, result, stdout);
    } else {
        std::fprintf(stderr, "usage: camera-updater-headless [--128k IMAGE]\n");
        return 2;
    }
    std::fflush(nullptr);
    // A worker still running (the dialog was closed under it) ends with the process.
    std::_Exit(result);
}
