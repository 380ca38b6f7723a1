#include "platform/ui/gtk/gtk_backend.h"

#include "platform/ui/gtk/message_box.h"

#include <glib-unix.h>

namespace ui::gtk {
namespace {

gboolean DestroyNow(gpointer widget) {
    gtk_widget_destroy(GTK_WIDGET(widget));
    g_object_unref(widget);
    return G_SOURCE_REMOVE;
}

// Takes a window off the screen now and destroys it once the event being handled is over: the
// framework may end a dialog or a box from inside one of its own signal handlers.
void DestroyLater(GtkWidget* window) {
    gtk_widget_hide(window);
    // Sent to the display now: the loop may not turn again before the program ends.
    gdk_display_flush(gtk_widget_get_display(window));
    g_idle_add(DestroyNow, g_object_ref(window));
}

// A box stays until the framework closes it; GTK's own close must not destroy it first.
gboolean KeepBox(GtkWidget*, GdkEvent*, gpointer) {
    return TRUE;
}

} // namespace

bool StartGtk(int* argc, char*** argv) {
    if (!gtk_init_check(argc, argv)) return false;
    BindUiThread();
    return true;
}

GtkBackend::~GtkBackend() {
    for (auto& [fd, watch] : m_watches) g_source_remove(watch->source);
    for (auto& [box, view] : m_boxes) {
        g_signal_handlers_disconnect_by_data(view->widget, view.get());
        gtk_widget_destroy(view->widget);
    }
}

void GtkBackend::WindowCreated(Window& dialog) {
    Window* owner = dialog.owner ? TopLevel(dialog.owner) : nullptr;
    auto it = m_views.find(owner);
    DialogView* ownerView = it == m_views.end() ? nullptr : it->second.get();
    m_views[&dialog] = std::make_unique<DialogView>(dialog, ownerView);
}

void GtkBackend::WindowDestroyed(Window& dialog) {
    auto it = m_views.find(&dialog);
    if (it == m_views.end()) return;
    GtkWidget* window = it->second->Release();
    m_views.erase(it);
    if (window) DestroyLater(window);
}

void GtkBackend::WindowChanged(Window& window, Change what) {
    Window* top = TopLevel(&window);
    auto it = m_views.find(top);
    if (it != m_views.end()) it->second->Changed(window, what);
}

void GtkBackend::BoxOpened(Box& box) {
    // A box opens over its owner's dialog; over the screen's centre when that is not shown
    // (a start-up check fails before the dialog ever appears).
    GtkWindow* owner = nullptr;
    if (Window* top = TopLevel(box.owner); top && !top->destroyed)
        if (auto it = m_views.find(top); it != m_views.end())
            if (gtk_widget_get_visible(GTK_WIDGET(it->second->Toplevel())))
                owner = it->second->Toplevel();
    auto view = std::make_unique<BoxView>();
    view->box = &box;
    view->widget = NewMessageBox(owner, box.text, box.caption, box.style);
    g_signal_connect(view->widget, "response", G_CALLBACK(OnBoxResponse), view.get());
    g_signal_connect(view->widget, "delete-event", G_CALLBACK(KeepBox), nullptr);
    // Kept alive by GTK while it is shown; the back end destroys it when the box closes.
    gtk_widget_show(view->widget);
    m_boxes[&box] = std::move(view);
}

void GtkBackend::OnBoxResponse(GtkDialog*, int response, gpointer data) {
    auto* view = static_cast<BoxView*>(data);
    EndBox(*view->box, AnswerFor(view->box->style, response));
}

void GtkBackend::BoxClosed(Box& box) {
    auto it = m_boxes.find(&box);
    if (it == m_boxes.end()) return;
    GtkWidget* widget = it->second->widget;
    g_signal_handlers_disconnect_by_data(widget, it->second.get());
    m_boxes.erase(it);
    DestroyLater(widget);
}

void GtkBackend::WaitForEvents() {
    g_main_context_iteration(nullptr, TRUE);
}

void GtkBackend::Wake() {
    g_main_context_wakeup(nullptr);
}

bool GtkBackend::WatchDescriptor(int fd, std::function<void()> ready) {
    UnwatchDescriptor(fd);
    auto watch = std::make_unique<Watch>();
    watch->ready = std::move(ready);
    watch->source = g_unix_fd_add(fd, G_IO_IN, OnDescriptorReady, watch.get());
    if (watch->source == 0) return false;
    m_watches[fd] = std::move(watch);
    return true;
}

void GtkBackend::UnwatchDescriptor(int fd) {
    auto it = m_watches.find(fd);
    if (it == m_watches.end()) return;
    g_source_remove(it->second->source);
    m_watches.erase(it);
}

gboolean GtkBackend::OnDescriptorReady(gint, GIOCondition, gpointer data) {
    // A copy: the handler may end this very watch.
    const std::function<void()> ready = static_cast<Watch*>(data)->ready;
    ready();
    return G_SOURCE_CONTINUE;
}

} // namespace ui::gtk
