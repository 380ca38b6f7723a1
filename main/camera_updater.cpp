// camera-updater: the updater in a real window (GTK) on the UVC cameras plugged into this
// machine, through uvcvideo. The firmware image is looked for in the current directory.
#include "main/linux_program.h"
#include "platform/ui/app.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/gtk/text.h"
#include "res/resources.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (!ui::gtk::StartGtk(&argc, &argv)) {
        std::fprintf(stderr, "camera-updater: cannot open the display\n");
        return 1;
    }
    ui::gtk::GtkBackend backend;
    ui::SetBackend(&backend);
    ui::SetResourceModule(&res::Module());
    const int result = program::RunOnLinux(ui::gtk::FromUtf8(argv[0]));
    std::fflush(nullptr);
    // A close during an update leaves the worker running; it ends with the process.
    std::_Exit(result);
}
