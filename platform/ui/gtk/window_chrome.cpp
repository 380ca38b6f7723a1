/*
 * Gives a GTK window a header bar with its title and a close button, and optionally a system-menu
 * button on that bar. The menu's callback lives as object data on the GtkMenu and is freed with
 * it. Each item's handler finds the callback through its parent. The menu button is found again
 * through data on the window. SetTitleBar must run first, because the menu functions do nothing on
 * a window without a header bar.
 */
#include "platform/ui/gtk/window_chrome.h"

#include "platform/ui/gtk/owned.h"
#include "platform/ui/gtk/text.h"

#include <memory>

namespace ui::gtk {
namespace {

using Chosen = std::function<void(unsigned)>;

// Object-data keys: the first, on the menu, holds the heap-allocated callback; the second, on the
// window, holds the current menu button.
constexpr const char* kChosenKey = "cu-menu-chosen";
constexpr const char* kMenuButtonKey = "cu-menu-button";

// Destroy notify for the callback; it runs when the menu is finalized or the key is replaced.
void DeleteChosen(gpointer data) {
    delete static_cast<Chosen*>(data);
}

void OnItemActivated(GtkMenuItem* item, gpointer id) {
    // Items are appended straight to the menu, so an item's parent is the GtkMenu that carries the
    // callback.
    GtkWidget* menu = gtk_widget_get_parent(GTK_WIDGET(item));
    auto* chosen = static_cast<Chosen*>(g_object_get_data(G_OBJECT(menu), kChosenKey));
    // A copy: what it does may take the menu, and the original with it, away.
    const Chosen call = chosen ? *chosen : Chosen();
    // An empty callback, as DetachSystemMenu leaves it, is skipped. The entry's id arrives as the
    // handler's user data.
    if (call) call(GPOINTER_TO_UINT(id));
}

} // namespace

void SetTitleBar(GtkWindow* window, const std::wstring& caption) {
    const std::string title = ToUtf8(caption);
    // The window's own title too: the window manager and the taskbar show that one.
    gtk_window_set_title(window, title.c_str());
    GtkWidget* bar = gtk_header_bar_new();
    gtk_header_bar_set_title(GTK_HEADER_BAR(bar), title.c_str());
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(bar), TRUE);
    // Dialogs have neither a minimise nor a maximise box.
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(bar), ":close");
    gtk_widget_show(bar);
    gtk_window_set_titlebar(window, bar);
}

void SetTitle(GtkWindow* window, const std::wstring& caption) {
    const std::string title = ToUtf8(caption);
    gtk_window_set_title(window, title.c_str());
    // A window whose titlebar is not a header bar gets only its window title changed.
    if (GtkWidget* bar = gtk_window_get_titlebar(window); bar && GTK_IS_HEADER_BAR(bar))
        gtk_header_bar_set_title(GTK_HEADER_BAR(bar), title.c_str());
}

void SetSystemMenu(GtkWindow* window, const std::vector<MenuEntry>& entries, GdkPixbuf* icon,
                   std::function<void(unsigned id)> chosen) {
    GtkWidget* bar = gtk_window_get_titlebar(window);
    if (!bar || !GTK_IS_HEADER_BAR(bar)) return;
    // The earlier button is destroyed and the key cleared first, so an empty entry list removes
    // the menu and no stale pointer stays behind.
    if (auto* old = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kMenuButtonKey)))
        gtk_widget_destroy(old);
    g_object_set_data(G_OBJECT(window), kMenuButtonKey, nullptr);
    if (entries.empty()) return;

    GtkWidget* menu = gtk_menu_new();
    // The menu owns the callback from here on, through DeleteChosen.
    g_object_set_data_full(G_OBJECT(menu), kChosenKey, new Chosen(std::move(chosen)), DeleteChosen);
    for (const MenuEntry& entry : entries) {
        GtkWidget* item = entry.separator
                              ? gtk_separator_menu_item_new()
                              : gtk_menu_item_new_with_mnemonic(ToMnemonic(entry.text).c_str());
        // Separators get no handler. The id rides in the pointer, so no allocation is needed per
        // item.
        if (!entry.separator)
            g_signal_connect(item, "activate", G_CALLBACK(OnItemActivated),
                             GUINT_TO_POINTER(entry.id));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);

    GtkWidget* button = gtk_menu_button_new();
    gtk_widget_set_name(button, "system-menu");
    gtk_menu_button_set_popup(GTK_MENU_BUTTON(button), menu);
    // Clicking the button does not take focus away from the dialog's controls.
    gtk_widget_set_focus_on_click(button, FALSE);
    if (icon) {
        // Scaled to 16 by 16 for the bar; the image keeps its own reference, so the scaled copy
        // can be dropped at scope end.
        Owned<GdkPixbuf> small(gdk_pixbuf_scale_simple(icon, 16, 16, GDK_INTERP_BILINEAR));
        gtk_button_set_image(GTK_BUTTON(button), gtk_image_new_from_pixbuf(small.get()));
    }
    gtk_header_bar_pack_start(GTK_HEADER_BAR(bar), button);
    gtk_widget_show(button);
    g_object_set_data(G_OBJECT(window), kMenuButtonKey, button);
}

void DetachSystemMenu(GtkWindow* window) {
    // Only the stored callback is emptied. A menu that is open stays usable, but its items no
    // longer call into a window that is going away.
    auto* button = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kMenuButtonKey));
    if (!button) return;
    if (GtkMenu* menu = gtk_menu_button_get_popup(GTK_MENU_BUTTON(button)))
        if (auto* chosen = static_cast<Chosen*>(g_object_get_data(G_OBJECT(menu), kChosenKey)))
            *chosen = Chosen();
}

bool PopUpSystemMenu(GtkWindow* window) {
    auto* button = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kMenuButtonKey));
    if (!button) return false;
    // Activating the toggle pops up the menu the button holds.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), TRUE);
    return true;
}

} // namespace ui::gtk
