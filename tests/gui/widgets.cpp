/*
 * Searches a GTK widget tree depth-first, testing every widget with a caller's predicate and
 * collecting the matches in visiting order. Walk visits a widget, then the popup menu of a menu
 * button, then each child that gtk_container_forall yields, internal ones included. WalkState
 * carries the predicate and the result list through the C callback. Toplevels picks visible
 * top-level windows by exact title. The remaining helpers read a button's label, a window's X id,
 * the titlebutton style class and a widget's centre in window coordinates.
 */
#include "widgets.h"

#include <gdk/gdkx.h>

namespace gui {
namespace {

// Both pointers point at the arguments of the Walk call that built it. gtk_container_forall hands
// its callback a single gpointer, so the two travel together. They live only for that synchronous
// call.
struct WalkState {
    const std::function<bool(GtkWidget*)>* match;
    std::vector<GtkWidget*>* found;
};

void Walk(GtkWidget* w, const std::function<bool(GtkWidget*)>& match,
          std::vector<GtkWidget*>& found);

// Adapts Walk to the GtkCallback signature. data is always the WalkState of the Walk call on the
// parent.
void WalkChild(GtkWidget* child, gpointer data) {
    auto* state = static_cast<WalkState*>(data);
    Walk(child, *state->match, *state->found);
}

void Walk(GtkWidget* w, const std::function<bool(GtkWidget*)>& match,
          std::vector<GtkWidget*>& found) {
    if (match(w)) found.push_back(w);
    // A menu button's popup is not one of its container children, so it is walked explicitly. A
    // button without a popup adds nothing.
    if (GTK_IS_MENU_BUTTON(w))
        if (GtkMenu* menu = gtk_menu_button_get_popup(GTK_MENU_BUTTON(w)))
            Walk(GTK_WIDGET(menu), match, found);
    // Internal children too: the title bar and its buttons are a window's own parts.
    WalkState state{&match, &found};
    if (GTK_IS_CONTAINER(w)) gtk_container_forall(GTK_CONTAINER(w), WalkChild, &state);
}

} // namespace

std::vector<GtkWindow*> Toplevels(const std::string& title) {
    std::vector<GtkWindow*> windows;
    // The list is newly allocated, but its windows are not referenced, so only the list itself is
    // freed after the loop.
    GList* all = gtk_window_list_toplevels();
    for (GList* w = all; w; w = w->next) {
        GtkWindow* window = GTK_WINDOW(w->data);
        const char* t = gtk_window_get_title(window);
        // A window whose title is null never matches.
        if (t && title == t && gtk_widget_get_visible(GTK_WIDGET(window)))
            windows.push_back(window);
    }
    g_list_free(all);
    return windows;
}

GtkWindow* Toplevel(const std::string& title) {
    const std::vector<GtkWindow*> windows = Toplevels(title);
    return windows.empty() ? nullptr : windows.front();
}

std::vector<GtkWidget*> FindAll(GtkWidget* root, const std::function<bool(GtkWidget*)>& match) {
    std::vector<GtkWidget*> found;
    if (root) Walk(root, match, found);
    return found;
}

std::vector<GtkWidget*> FindByType(GtkWidget* root, GType type) {
    return FindAll(root, [type](GtkWidget* w) { return G_TYPE_CHECK_INSTANCE_TYPE(w, type); });
}

std::string ButtonLabel(GtkWidget* button) {
    const char* label = gtk_button_get_label(GTK_BUTTON(button));
    return label ? label : "";
}

unsigned long XidOf(GtkWindow* window) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    // Returns 0 while the window has no GdkWindow, that is before it is realized.
    return gdk ? gdk_x11_window_get_xid(gdk) : 0;
}

} // namespace gui

namespace gui {

bool IsTitleButton(GtkWidget* w) {
    return GTK_IS_BUTTON(w) &&
           gtk_style_context_has_class(gtk_widget_get_style_context(w), "titlebutton");
}

std::pair<int, int> CentreIn(GtkWindow* window, GtkWidget* widget) {
    // A missing window or widget gives {-1, -1} without calling GTK.
    if (!window || !widget) return {-1, -1};
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    int x = 0, y = 0;
    // Translates the allocation's midpoint into window coordinates; a 40x20 widget starts from its
    // point (20, 10). If the translation fails, nothing is stored, so the result stays {0, 0}.
    gtk_widget_translate_coordinates(widget, GTK_WIDGET(window), a.width / 2, a.height / 2, &x, &y);
    return {x, y};
}

} // namespace gui
