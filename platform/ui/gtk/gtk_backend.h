// The GTK 3 back end of the dialog framework: real windows on the desktop. It renders the
// window tree, shows the framework's boxes and turns GTK's events into the framework's input;
// the framework's modal loops wait in GTK's main context, which calls from workers wake.
//
//     ui::gtk::GtkBackend backend;    // after ui::gtk::StartGtk, on the user-interface thread
//     ui::SetBackend(&backend);
#pragma once
#include "platform/ui/gtk/dialog_view.h"
#include "platform/ui/window_model.h"

#include <functional>
#include <map>
#include <memory>

namespace ui::gtk {

// Starts GTK on the calling thread, which becomes the user-interface thread; false when there is
// no display to open.
bool StartGtk(int* argc, char*** argv);

class GtkBackend final : public Backend {
public:
    GtkBackend() = default;
    ~GtkBackend() override;
    GtkBackend(const GtkBackend&) = delete;
    GtkBackend& operator=(const GtkBackend&) = delete;

    void WindowCreated(Window& dialog) override;
    void WindowDestroyed(Window& dialog) override;
    void WindowChanged(Window& window, Change what) override;
    void BoxOpened(Box& box) override;
    void BoxClosed(Box& box) override;
    void WaitForEvents() override;
    void Wake() override;
    // A GLib source in the default main context.
    bool WatchDescriptor(int fd, std::function<void()> ready) override;
    void UnwatchDescriptor(int fd) override;

private:
    struct Watch {
        guint source = 0;
        std::function<void()> ready;
    };
    static gboolean OnDescriptorReady(gint fd, GIOCondition, gpointer watch);

    struct BoxView {
        Box* box = nullptr;
        GtkWidget* widget = nullptr;
    };
    static void OnBoxResponse(GtkDialog*, int response, gpointer view);

    std::map<const Window*, std::unique_ptr<DialogView>> m_views;
    std::map<const Box*, std::unique_ptr<BoxView>> m_boxes;
    std::map<int, std::unique_ptr<Watch>> m_watches;
};

} // namespace ui::gtk
