// The GTK face of the whole program, in builds with the GTK back end.
#include "app/updater_dlg.h"
#include "bench/whole_program.h"
#include "platform/rt/thread.h"
#include "platform/ui/app.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/ui_thread.h"

namespace bench {
namespace {

bool g_gtkStarted = false;
constexpr guint kGiveUpSeconds = 60;

} // namespace

bool StartGtkFace(int* argc, char*** argv) {
    g_gtkStarted = ui::gtk::StartGtk(argc, argv);
    return g_gtkStarted;
}

bool GtkFaceAvailable() {
    return g_gtkStarted;
}

int RunGtkProgram() {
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
}

} // namespace bench
