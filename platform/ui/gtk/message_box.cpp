#include "platform/ui/gtk/message_box.h"

#include "platform/ui/gtk/owned.h"
#include "platform/ui/gtk/text.h"
#include "platform/ui/gtk/window_chrome.h"

namespace ui::gtk {
namespace {

constexpr UINT kTypeMask = 0x0F;
constexpr UINT kIconMask = 0xF0;

const char* IconName(UINT style) {
    switch (style & kIconMask) {
    case 0x10:
        return "dialog-error";
    case 0x20:
        return "dialog-question";
    case 0x30:
        return "dialog-warning";
    case 0x40:
        return "dialog-information";
    default:
        return nullptr;
    }
}

bool HasCancel(UINT style) {
    return (style & kTypeMask) == MB_OKCANCEL;
}

} // namespace

int AnswerFor(UINT style, int response) {
    if (response == IDOK || response == IDCANCEL) return response;
    // Escape, the close button and a window manager's close all count as the box's way out.
    return HasCancel(style) ? IDCANCEL : IDOK;
}

GtkWidget* NewMessageBox(GtkWindow* owner, const std::wstring& text, const std::wstring& caption,
                         UINT style) {
    GtkWidget* box = gtk_dialog_new();
    GtkWindow* window = GTK_WINDOW(box);
    SetTitleBar(window, caption);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_modal(window, TRUE);
    if (owner) {
        gtk_window_set_transient_for(window, owner);
        gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
    } else {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    }

    // The desktop's dialog spacing: 12 pixels from the edges and between text and buttons, 6
    // between buttons. The dialog's own spacing comes from style properties, which it reapplies
    // whenever its style changes, so they are set by style too.
    Owned<GtkCssProvider> spacing(gtk_css_provider_new());
    gtk_css_provider_load_from_data(spacing.get(),
                                    "dialog { -GtkDialog-content-area-border: 0;"
                                    " -GtkDialog-action-area-border: 12;"
                                    " -GtkDialog-button-spacing: 6; }",
                                    -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(box),
                                   GTK_STYLE_PROVIDER(spacing.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_widget_set_margin_start(row, 12);
    gtk_widget_set_margin_end(row, 12);
    gtk_widget_set_margin_top(row, 12);
    if (const char* icon = IconName(style)) {
        GtkWidget* image = gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG);
        gtk_widget_set_valign(image, GTK_ALIGN_START);
        gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    }
    // Box texts keep their "&" and their line feeds and tabs as written.
    GtkWidget* label = gtk_label_new(ToUtf8(text).c_str());
    gtk_widget_set_name(label, "message-text");
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(box))), row, TRUE, TRUE, 0);

    GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(box), "OK", IDOK);
    if (HasCancel(style)) gtk_dialog_add_button(GTK_DIALOG(box), "Cancel", IDCANCEL);
    gtk_widget_set_can_default(ok, TRUE);
    gtk_dialog_set_default_response(GTK_DIALOG(box), IDOK);
    gtk_widget_grab_focus(ok);
    gtk_widget_show_all(row);
    return box;
}

} // namespace ui::gtk
