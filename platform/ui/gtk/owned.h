// Owners for GLib, Pango and GTK objects, so every reference is released on every path.
#pragma once
#include <gtk/gtk.h>

#include <memory>

namespace ui::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <typename T> using Owned = std::unique_ptr<T, GObjectUnref>;

struct FontDescriptionFree {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using OwnedFontDescription = std::unique_ptr<PangoFontDescription, FontDescriptionFree>;

struct FontMetricsUnref {
    void operator()(PangoFontMetrics* m) const { pango_font_metrics_unref(m); }
};
using OwnedFontMetrics = std::unique_ptr<PangoFontMetrics, FontMetricsUnref>;

struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};
using OwnedString = std::unique_ptr<gchar, GFreeDeleter>;

// A top-level window is owned by GTK's window list; destroying it drops it from there.
struct WidgetDestroy {
    void operator()(GtkWidget* w) const {
        if (w) gtk_widget_destroy(w);
    }
};
using OwnedToplevel = std::unique_ptr<GtkWidget, WidgetDestroy>;

} // namespace ui::gtk
