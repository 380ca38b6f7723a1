// The updater as the Windows program: real dialogs and message boxes (Win32), the camera through
// DirectShow and Kernel Streaming, removal notices from the platform.
#include "app/updater_app.h"
#include "main/windows_entry.h"
#include "platform/ui/app.h"
#include "platform/ui/win32/win32_backend.h"
#include "res/resources.h"

#include <cstdio>
#include <cstdlib>

int RunCameraUpdater(const wchar_t* programPath) {
    ui::win32::Win32Backend backend;
    if (!backend.Started()) return 1;
    ui::SetBackend(&backend);
    ui::SetResourceModule(&res::Module());
    // The application object lives in a library; naming it keeps it in the program.
    if (AfxGetApp() != &theApp) return 1;
    const int result = AfxWinMain(programPath ? programPath : L"");
    std::fflush(nullptr);
    // A worker still running after a close during an update ends with the process.
    std::_Exit(result);
}
