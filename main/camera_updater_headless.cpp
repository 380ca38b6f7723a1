// camera-updater-headless: the updater on the UVC cameras plugged into this machine, without a
// window. The headless dialog back end plays the user (every box answered with its default
// button, the dialog closed once the update has ended) and prints what the user saw. The
// firmware image is looked for in the current directory.
#include "main/headless_user.h"
#include "main/linux_program.h"
#include "platform/ui/resources.h"
#include "res/resources.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char**) {
    if (argc != 1) {
        std::fprintf(stderr, "usage: camera-updater-headless (the image is taken from the "
                             "current directory)\n");
        return 2;
    }
    ui::headless::ScopedHeadless ui;
    ui::SetResourceModule(&res::Module());
    ui::SetUiLanguage(ui::LANG_ENGLISH_NEUTRAL);
    program::PlayHeadlessUser(ui.backend, stdout);
    // A person takes a moment to read a box; a removal notice that comes meanwhile is handled
    // first, as in the window.
    ui.backend.SetReadingTime(std::chrono::milliseconds(1000));
    const int result = program::RunOnLinux(L"camera-updater-headless");
    program::PrintSeen(ui.backend, result, stdout);
    std::fflush(nullptr);
    // A worker still running (the dialog was closed under it) ends with the process.
    std::_Exit(result);
}
