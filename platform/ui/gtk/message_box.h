// Message boxes as GTK dialogs: the caption as title, the buttons and the icon that the style
// asks for, OK as the default button.
#pragma once
#include "platform/ui/ui.h"

#include <gtk/gtk.h>

#include <string>

namespace ui::gtk {

// Builds the box, not yet shown. Escape and the close button give the answer that Windows
// gives for them: Cancel when the box has one, else OK.
GtkWidget* NewMessageBox(GtkWindow* owner, const std::wstring& text, const std::wstring& caption,
                         UINT style);

// Shows the box modally and runs its loop until it is answered; returns IDOK or IDCANCEL.
// Calls posted to the user-interface thread are handled while it is open.
int RunMessageBox(GtkWidget* box, UINT style);

// What a dialog response means for the caller.
int AnswerFor(UINT style, int response);

} // namespace ui::gtk
