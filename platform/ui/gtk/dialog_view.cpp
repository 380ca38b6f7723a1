/*
 * Builds a GTK toplevel for one dialog of the window model: a GtkFixed client area sized from the
 * template in dialog units, plus one widget per child whose class it recognises. Each widget is
 * kept in a Control with its own ControlLook, in a map keyed by the child's model window. Changed
 * re-applies a single aspect of the dialog or a control when the model reports it. In the other
 * direction, closing, Escape, Enter, button clicks and repaints become messages or paint requests
 * delivered to the model. Release disconnects every handler before handing the GTK window over,
 * and the destructor destroys what it gets back.
 */
#include "platform/ui/gtk/dialog_view.h"

#include "platform/ui/gdi.h"
#include "platform/ui/gtk/icons.h"
#include "platform/ui/gtk/text.h"
#include "platform/ui/gtk/window_chrome.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cwctype>
#include <string>

namespace ui::gtk {
namespace {

// These masks pick the type field out of a static's or button's style; kStaticRight is the
// right-aligned static type.
constexpr DWORD kStaticTypeMask = 0x1F;
constexpr DWORD kButtonTypeMask = 0x0F;
constexpr DWORD kStaticRight = 0x0002;
constexpr WORD kButtonClicked = 0; // BN_CLICKED
// Command ids from SC_SIZE upward count as the window manager's own and are left out of the menu.
constexpr uintptr_t kFirstSystemCommand = SC_SIZE;

enum class Kind { Text, Icon, Button, GroupBox, Progress, Unknown };

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return s;
}

// Class names are compared case-insensitively; any class not listed here is Unknown and gets no
// widget.
Kind KindOf(const Window& w) {
    const std::wstring cls = Lower(w.className);
    if (cls == L"static") return (w.style & kStaticTypeMask) == SS_ICON ? Kind::Icon : Kind::Text;
    if (cls == L"button")
        return (w.style & kButtonTypeMask) == BS_GROUPBOX ? Kind::GroupBox : Kind::Button;
    if (cls == L"msctls_progress32") return Kind::Progress;
    return Kind::Unknown;
}

// With no template the default FontSpec stays, which maps to Sans at 9 points.
FontSpec FontOf(const DialogTemplate* t) {
    FontSpec font;
    if (!t) return font;
    font.face = t->fontFace ? t->fontFace : L"";
    font.points = t->fontPoints;
    font.weight = t->fontWeight;
    font.italic = t->fontItalic;
    return font;
}

// The entries a program added to a system menu. The window manager's own commands (move,
// close) stay with the window manager and the title bar; separators only part what is left.
std::vector<MenuEntry> AppendedEntries(const std::vector<CMenu::Item>& items) {
    std::vector<MenuEntry> entries;
    bool pendingSeparator = false;
    for (const CMenu::Item& item : items) {
        if (item.flags & MF_SEPARATOR) {
            // A separator is remembered only after some entry and emitted only before the next
            // kept one, so leading, repeated and trailing separators vanish: separator, A,
            // separator, separator, SC_CLOSE, B, separator gives A, separator, B.
            pendingSeparator = !entries.empty();
            continue;
        }
        if (item.id >= kFirstSystemCommand) continue;
        if (pendingSeparator) entries.push_back({true, 0, L""});
        pendingSeparator = false;
        // Text after a tab names a shortcut key; the entry shows only its label.
        entries.push_back(
            {false, static_cast<unsigned>(item.id), item.text.substr(0, item.text.find(L'\t'))});
    }
    return entries;
}

void Deliver(Window* target, UINT message, WPARAM wParam, LPARAM lParam = 0) {
    DeliverInput(MSG{ToHwnd(target), message, wParam, lParam});
}

} // namespace

DialogView::DialogView(Window& dialog, DialogView* owner)
    : m_dialog(dialog), m_owner(owner), m_font(FontOf(dialog.dialogTemplate)) {
    Build();
}

DialogView::~DialogView() {
    // Release has already cut the signal handlers off, so destroying the widget calls back into
    // nothing of this view.
    if (GtkWidget* window = Release()) gtk_widget_destroy(window);
}

GtkWidget* DialogView::Release() {
    // After an earlier call m_window is empty, which also makes the destructor do nothing.
    if (!m_window) return nullptr;
    // The handlers point into this view and its window model: cut them off first.
    g_signal_handlers_disconnect_by_data(m_window.get(), this);
    g_signal_handlers_disconnect_by_data(m_fixed, this);
    // Control handlers were connected with their Control as data, so each one is disconnected by
    // that pointer.
    for (auto& [window, control] : m_controls)
        g_signal_handlers_disconnect_by_data(control->widget, control.get());
    DetachSystemMenu(Toplevel());
    return m_window.release();
}

void DialogView::Build() {
    m_window.reset(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkWindow* window = Toplevel();
    SetTitleBar(window, m_dialog.text);
    gtk_window_set_resizable(window, FALSE);
    if (m_owner) {
        gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
        // An owned dialog keeps its owner from input while it is up, and opens over it.
        gtk_window_set_transient_for(window, m_owner->Toplevel());
        gtk_window_set_modal(window, TRUE);
        gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
        // The dialog is kept off the taskbar unless it asks for WS_EX_APPWINDOW.
        gtk_window_set_skip_taskbar_hint(window, (m_dialog.exStyle & WS_EX_APPWINDOW) == 0);
    } else {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }

    // Units are measured before anything is sized, on the window's own Pango context.
    m_units = MeasureBaseUnits(gtk_widget_get_pango_context(m_window.get()), m_font);
    m_fixed = gtk_fixed_new();
    gtk_widget_set_name(m_fixed, "dialog-client");
    const DialogTemplate* t = m_dialog.dialogTemplate;
    // Without a template, the model's rect is read as dialog units too.
    const RECT r = t ? RECT{0, 0, t->cx, t->cy} : m_dialog.rect;
    const PixelRect client = DialogToPixels(0, 0, r.Width(), r.Height(), m_units);
    gtk_widget_set_size_request(m_fixed, client.width, client.height);
    gtk_container_add(GTK_CONTAINER(window), m_fixed);
    gtk_widget_show(m_fixed);
    {
        // The client area as it is on screen, for the dialog's own size and paint messages.
        std::lock_guard lock(ModelMutex());
        m_dialog.clientWidth = client.width;
        m_dialog.clientHeight = client.height;
    }

    for (auto& child : m_dialog.children) {
        auto control = std::make_unique<Control>();
        control->window = child.get();
        control->widget = NewControl(*child);
        // Unknown classes get no widget and no map entry, so Find returns nullptr for them and
        // Changed ignores them.
        if (!control->widget) continue;
        // Named by control id, so tools and tests can tell the controls apart.
        if (child->id != -1)
            gtk_widget_set_name(control->widget, ("control-" + std::to_string(child->id)).c_str());
        // Attach comes first because Apply does nothing without a provider, and Place sets the
        // extra CSS before ApplyLook so the first look already carries it.
        control->look.Attach(control->widget);
        Place(*control);
        ApplyText(*control);
        ApplyProgress(*control);
        ApplyLook(*control);
        gtk_widget_set_visible(control->widget, child->visible);
        gtk_widget_set_sensitive(control->widget, child->enabled);
        const Kind kind = KindOf(*child);
        // Only labels and group boxes ask for colours when they draw.
        if (kind == Kind::Text || kind == Kind::GroupBox) {
            g_signal_connect(control->widget, "draw", G_CALLBACK(OnDrawControl), control.get());
        }
        if (kind == Kind::Button)
            g_signal_connect(control->widget, "clicked", G_CALLBACK(OnButton), control.get());
        // The map owns the Control; the signal data is its heap address, which moving the
        // unique_ptr does not change.
        m_controls[child.get()] = std::move(control);
    }

    g_signal_connect(m_window.get(), "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(m_window.get(), "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(m_fixed, "draw", G_CALLBACK(OnDrawDialog), this);
    ApplyIcons();
    ApplyMenu();
}

GtkWidget* DialogView::NewControl(Window& control) {
    switch (KindOf(control)) {
    case Kind::Text: {
        GtkWidget* label = gtk_label_new(nullptr);
        const DWORD type = control.style & kStaticTypeMask;
        // SS_CENTER centres the text, the right type aligns it right, and every other static type
        // aligns left.
        gtk_label_set_xalign(GTK_LABEL(label), type == SS_CENTER      ? 0.5f
                                               : type == kStaticRight ? 1.0f
                                                                      : 0.0f);
        if (control.style & SS_CENTERIMAGE) {
            // One line, centred upright; what does not fit is cut, as the control clips it.
            gtk_label_set_yalign(GTK_LABEL(label), 0.5f);
            gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        } else {
            gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
            gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        }
        gtk_label_set_justify(GTK_LABEL(label),
                              type == SS_CENTER ? GTK_JUSTIFY_CENTER : GTK_JUSTIFY_LEFT);
        return label;
    }
    case Kind::Icon: {
        // Without a picture the image stays empty, and a later Icon change can fill it.
        Owned<GdkPixbuf> picture = PixbufOf(control.image, 32);
        return picture ? gtk_image_new_from_pixbuf(picture.get()) : gtk_image_new();
    }
    case Kind::GroupBox:
        return gtk_frame_new(nullptr);
    case Kind::Button: {
        GtkWidget* button = gtk_button_new();
        gtk_button_set_use_underline(GTK_BUTTON(button), TRUE);
        if ((control.style & kButtonTypeMask) == BS_DEFPUSHBUTTON) {
            gtk_widget_set_can_default(button, TRUE);
            // The default push button becomes the window's default widget; when there are several,
            // the last one built wins.
            gtk_window_set_default(Toplevel(), button);
        }
        return button;
    }
    case Kind::Progress:
        return gtk_progress_bar_new();
    case Kind::Unknown:
        return nullptr;
    }
    return nullptr;
}

void DialogView::Place(Control& control) {
    const RECT& r = control.window->rect;
    const PixelRect px = DialogToPixels(r.left, r.top, r.Width(), r.Height(), m_units);
    // Sizes are kept at least one pixel in each direction.
    gtk_widget_set_size_request(control.widget, std::max(px.width, 1), std::max(px.height, 1));
    gtk_fixed_put(GTK_FIXED(m_fixed), control.widget, px.x, px.y);
    if (KindOf(*control.window) == Kind::Button) {
        // The template's height, not the theme's minimum: a push button 14 units high is
        // 26 pixels at the usual font, less than the theme's minimum with its padding.
        control.look.SetExtraCss(
            "button { min-height: 0; min-width: 0; padding-top: 0; padding-bottom: 0; }");
    }
    if (KindOf(*control.window) == Kind::Progress) {
        // The bar fills its control, as the platform's does, not a thin line in the middle.
        const int inner = std::max(px.height - 2, 1);
        control.look.SetExtraCss("trough, progress { min-height: " + std::to_string(inner) +
                                 "px; } progress { border-radius: 0; }");
    }
}

void DialogView::ApplyText(Control& control) {
    const Window& w = *control.window;
    switch (KindOf(w)) {
    case Kind::Text:
        // With SS_NOPREFIX the text is shown exactly as written; otherwise it goes through
        // ToMnemonic.
        if (w.style & SS_NOPREFIX)
            gtk_label_set_text(GTK_LABEL(control.widget), ToUtf8(w.text).c_str());
        else
            gtk_label_set_text_with_mnemonic(GTK_LABEL(control.widget), ToMnemonic(w.text).c_str());
        break;
    case Kind::GroupBox:
        // An empty caption removes the frame's label rather than showing an empty one.
        gtk_frame_set_label(GTK_FRAME(control.widget),
                            w.text.empty() ? nullptr : ToUtf8(w.text).c_str());
        break;
    case Kind::Button:
        gtk_button_set_label(GTK_BUTTON(control.widget), ToMnemonic(w.text).c_str());
        break;
    default:
        break;
    }
}

void DialogView::ApplyProgress(Control& control) {
    const Window& w = *control.window;
    if (KindOf(w) != Kind::Progress) return;
    double fraction = 0;
    // The position is clamped into the range: with 0 to 200, position 50 gives 0.25 and 300 gives
    // 1.0, while an empty or inverted range shows 0.
    if (w.rangeMax > w.rangeMin)
        fraction =
            static_cast<double>(std::clamp(w.position, w.rangeMin, w.rangeMax) - w.rangeMin) /
            (w.rangeMax - w.rangeMin);
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(control.widget), fraction);
}

void DialogView::ApplyLook(Control& control) {
    const Window& w = *control.window;
    Look look = LookFromColours(w.colours);
    // A program font carries only face and size, so weight and italic stay at 400 and upright; 85
    // tenths become 8.5 points.
    if (const Font* font = ToFont(w.font)) {
        FontSpec spec;
        spec.face = font->face;
        spec.points = font->pointTenths / 10.0;
        look.font = spec;
    } else {
        // With no font handle, or a handle of another kind, the template's font applies.
        look.font = m_font;
    }
    control.look.Apply(look);
}

void DialogView::ApplyIcons() {
    // owned keeps the pixbufs alive until the window has taken its icon list; the GList only
    // borrows them, and g_list_free frees just its nodes.
    std::vector<Owned<GdkPixbuf>> owned;
    GList* list = nullptr;
    // The big and the small icon are often one icon; its pictures go in once.
    const HICON second = m_dialog.smallIcon != m_dialog.bigIcon ? m_dialog.smallIcon : nullptr;
    for (HICON icon : {m_dialog.bigIcon, second})
        for (Owned<GdkPixbuf>& p : AllPixbufsOf(icon)) {
            list = g_list_append(list, p.get());
            owned.push_back(std::move(p));
        }
    gtk_window_set_icon_list(Toplevel(), list);
    g_list_free(list);
}

void DialogView::ApplyMenu() {
    std::vector<MenuEntry> entries;
    if (m_dialog.systemMenu) entries = AppendedEntries(m_dialog.systemMenu->Items());
    // The menu's icon is the small one where set, otherwise the big one, at 16 pixels.
    Owned<GdkPixbuf> icon =
        PixbufOf(m_dialog.smallIcon ? m_dialog.smallIcon : m_dialog.bigIcon, 16);
    // The callback captures only the model window, not this view.
    Window* dialog = &m_dialog;
    SetSystemMenu(Toplevel(), entries, icon.get(),
                  [dialog](unsigned id) { Deliver(dialog, WM_SYSCOMMAND, id); });
}

void DialogView::ApplyVisibility() {
    // A destroyed dialog stays hidden even when its model says it is visible.
    if (m_dialog.visible && !m_dialog.destroyed)
        gtk_widget_show(m_window.get());
    else
        gtk_widget_hide(m_window.get());
}

DialogView::Control* DialogView::Find(const Window* window) {
    auto it = m_controls.find(window);
    return it == m_controls.end() ? nullptr : it->second.get();
}

void DialogView::Changed(Window& window, Change what) {
    // Changes to the dialog itself act on the toplevel, and any change kind not handled here is
    // ignored.
    if (&window == &m_dialog) {
        switch (what) {
        case Change::Text:
            SetTitle(Toplevel(), m_dialog.text);
            break;
        case Change::Visibility:
            ApplyVisibility();
            break;
        case Change::Icon:
            ApplyIcons();
            ApplyMenu();
            break;
        case Change::Menu:
            ApplyMenu();
            break;
        case Change::Iconic:
            if (m_dialog.iconic)
                gtk_window_iconify(Toplevel());
            else
                gtk_window_deiconify(Toplevel());
            break;
        default:
            break;
        }
        return;
    }
    Control* control = Find(&window);
    // Children without a widget have nothing to update.
    if (!control) return;
    switch (what) {
    case Change::Text:
        ApplyText(*control);
        break;
    case Change::Visibility:
        gtk_widget_set_visible(control->widget, window.visible);
        break;
    // A range change and a position change both recompute the same fraction.
    case Change::Range:
    case Change::Position:
        ApplyProgress(*control);
        break;
    case Change::Font:
    case Change::Colours:
        ApplyLook(*control);
        break;
    case Change::Enabled:
        gtk_widget_set_sensitive(control->widget, window.enabled);
        break;
    case Change::Icon:
        // Only icon statics have a picture to replace; an empty pixbuf clears it.
        if (KindOf(window) == Kind::Icon) {
            Owned<GdkPixbuf> picture = PixbufOf(window.image, 32);
            gtk_image_set_from_pixbuf(GTK_IMAGE(control->widget), picture.get());
        }
        break;
    default:
        break;
    }
}

gboolean DialogView::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    // The close box, Alt+F4 and the window manager's close are the system's close command;
    // the dialog decides what happens, the window stays until it is destroyed.
    Deliver(&static_cast<DialogView*>(self)->m_dialog, WM_SYSCOMMAND, SC_CLOSE);
    // TRUE stops GTK's default handler, which would destroy the window.
    return TRUE;
}

gboolean DialogView::OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<DialogView*>(data);
    const bool alt = (event->state & GDK_MOD1_MASK) != 0;
    if (alt && event->keyval == GDK_KEY_F4) {
        Deliver(&self->m_dialog, WM_SYSCOMMAND, SC_CLOSE);
        return TRUE;
    }
    // Alt+Space opens the window's system menu, and whether it opened decides whether GTK also
    // sees the key.
    if (alt && event->keyval == GDK_KEY_space) return PopUpSystemMenu(self->Toplevel());
    WPARAM key = 0;
    if (event->keyval == GDK_KEY_Escape) key = VK_ESCAPE;
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
        event->keyval == GDK_KEY_ISO_Enter)
        key = VK_RETURN;
    // Every other key is left to GTK.
    if (!key) return FALSE;
    // The key goes to the control that has the focus, or to the dialog, and passes the dialog's
    // pre-translation before any default handling; GTK's own handling of it never runs.
    Window* target = &self->m_dialog;
    // If the focus widget is not one of the controls, the key stays with the dialog.
    if (GtkWidget* focus = gtk_window_get_focus(self->Toplevel()))
        for (auto& [window, control] : self->m_controls)
            if (control->widget == focus) target = control->window;
    Deliver(target, WM_KEYDOWN, key);
    return TRUE;
}

gboolean DialogView::OnDrawControl(GtkWidget*, cairo_t*, gpointer data) {
    // Every repaint asks for the control's colours, as the platform does.
    auto* control = static_cast<Control*>(data);
    PaintControl(control->window);
    // FALSE lets GTK go on drawing the control itself.
    return FALSE;
}

gboolean DialogView::OnDrawDialog(GtkWidget*, cairo_t*, gpointer self) {
    PaintDialog(&static_cast<DialogView*>(self)->m_dialog);
    return FALSE;
}

void DialogView::OnButton(GtkButton*, gpointer data) {
    auto* control = static_cast<Control*>(data);
    Window* dialog = TopLevel(control->window);
    // The control id is cut to 16 bits for the low word, so id -1 arrives as 0xFFFF; the high word
    // is BN_CLICKED, and lParam is the control's handle.
    Deliver(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control->window->id), kButtonClicked),
            reinterpret_cast<LPARAM>(ToHwnd(control->window)));
}

} // namespace ui::gtk
