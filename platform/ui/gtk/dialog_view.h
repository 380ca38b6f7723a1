// One dialog on screen: a top-level GTK window with the template's controls placed where the
// template puts them, in pixels from the template font's dialog units. It follows the window
// tree: texts, visibility, progress, fonts, colours, icons and the system menu.
#pragma once
#include "platform/ui/gtk/control_look.h"
#include "platform/ui/gtk/dialog_units.h"
#include "platform/ui/gtk/owned.h"
#include "platform/ui/window_model.h"

#include <map>

namespace ui::gtk {

class DialogView {
public:
    // Builds the window for a dialog made from a template, hidden. `owner` is the view of the
    // dialog's owner, if it has one on screen.
    DialogView(Window& dialog, DialogView* owner);
    ~DialogView();
    DialogView(const DialogView&) = delete;
    DialogView& operator=(const DialogView&) = delete;

    void Changed(Window& window, Change what);
    // Cuts the view off from its window and hands the window over, still on screen.
    GtkWidget* Release();

    GtkWindow* Toplevel() const { return GTK_WINDOW(m_window.get()); }

private:
    struct Control {
        Window* window = nullptr;
        GtkWidget* widget = nullptr;
        ControlLook look;
    };

    void Build();
    GtkWidget* NewControl(Window& control);
    void Place(Control& control);
    void ApplyText(Control& control);
    void ApplyProgress(Control& control);
    void ApplyLook(Control& control);
    void ApplyIcons();
    void ApplyMenu();
    void ApplyVisibility();
    Control* Find(const Window* window);

    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean OnDrawControl(GtkWidget*, cairo_t*, gpointer control);
    static gboolean OnDrawDialog(GtkWidget*, cairo_t*, gpointer self);
    static void OnButton(GtkButton*, gpointer control);

    Window& m_dialog;
    DialogView* m_owner;
    OwnedToplevel m_window;
    GtkWidget* m_fixed = nullptr;
    BaseUnits m_units;
    FontSpec m_font;
    std::map<const Window*, std::unique_ptr<Control>> m_controls;
};

} // namespace ui::gtk
