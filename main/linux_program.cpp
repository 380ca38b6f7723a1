#include "main/linux_program.h"

#include "app/updater_app.h"
#include "link/xu_device.h"
#include "platform/devenum/linux/video_devices.h"
#include "platform/ui/app.h"

#include <cstdio>
#include <utility>

namespace program {

std::wstring AccessProblemText() {
    std::wstring nodes;
    for (const devenum::v4l2::VideoDevice& device : devenum::v4l2::UnopenableDevices()) {
        if (!nodes.empty()) nodes += L", ";
        nodes += L"/dev/" + std::wstring(device.name.begin(), device.name.end());
        if (!device.friendlyName.empty()) nodes += L" (" + device.friendlyName + L")";
    }
    if (nodes.empty()) return {};
    return L"A camera was found, but this user may not open it: " + nodes +
           L".\nThe updater needs read and write access to the camera's node. Add the user to "
           L"the \"video\" group (sudo usermod -aG video $USER), log in again and run the "
           L"updater once more.";
}

int RunOnLinux(const std::wstring& programPath) {
    return RunOnLinux(programPath, notify::udev::OpenLibudevSource());
}

int RunOnLinux(const std::wstring& programPath, std::unique_ptr<notify::udev::EventSource> events) {
    // A node this user may not open matters only when no node that opens holds the camera; the
    // search that tells sends only chip-id reads, and the dialog's own search repeats it.
    if (const std::wstring problem = AccessProblemText();
        !problem.empty() && ObtainXuDevice()->FindCamera() != 0) {
        MessageBoxW(nullptr, problem.c_str(), L"Error", MB_OK);
        return 1;
    }
    notify::udev::RemovalMonitor monitor(std::move(events));
    if (!monitor.Attach())
        std::fprintf(stderr, "camera-updater: no device notices: a camera pulled out during "
                             "an update is noticed only by its failed requests\n");
    // The application object lives in a library; naming it keeps it in the program.
    if (AfxGetApp() != &theApp) return 1;
    return AfxWinMain(programPath);
}

} // namespace program
