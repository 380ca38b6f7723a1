// The title area that GTK draws itself: caption, close button and, for a window whose system
// menu has entries of its own, a menu button that holds them. GTK cannot add entries to the
// window manager's menu, so the menu lives here, at the place of the system-menu icon.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace ui::gtk {

struct MenuEntry {
    bool separator = false;
    unsigned id = 0;
    std::wstring text; // "&" marks the access key
};

void SetTitleBar(GtkWindow* window, const std::wstring& caption);
void SetTitle(GtkWindow* window, const std::wstring& caption);

// Puts the entries into a menu behind a button at the start of the title bar, with the icon
// on it; choosing one calls `chosen` with its id. Replaces an earlier menu.
void SetSystemMenu(GtkWindow* window, const std::vector<MenuEntry>& entries, GdkPixbuf* icon,
                   std::function<void(unsigned id)> chosen);

// Keeps the menu on screen but makes its entries do nothing (the window is going).
void DetachSystemMenu(GtkWindow* window);

// Opens that menu, as Alt+Space opens a system menu; false when the window has none.
bool PopUpSystemMenu(GtkWindow* window);

} // namespace ui::gtk
