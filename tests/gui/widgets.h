// Finding GTK widgets of the program's windows by what they show. GTK thread only.
#pragma once
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gui {

// Visible top-level windows with this title.
std::vector<GtkWindow*> Toplevels(const std::string& title);
// The first of them, or nullptr.
GtkWindow* Toplevel(const std::string& title);
// Every widget under `root` (itself included) for which `match` holds, in tree order; the
// title bar is searched too.
std::vector<GtkWidget*> FindAll(GtkWidget* root, const std::function<bool(GtkWidget*)>& match);
std::vector<GtkWidget*> FindByType(GtkWidget* root, GType type);
std::string ButtonLabel(GtkWidget* button);
unsigned long XidOf(GtkWindow* window);
// The close button that the title bar draws.
bool IsTitleButton(GtkWidget* w);
// The centre of a widget in its window's coordinates, for a click.
std::pair<int, int> CentreIn(GtkWindow* window, GtkWidget* widget);

} // namespace gui
