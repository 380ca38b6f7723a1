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

// What a dialog response means for the caller.
int AnswerFor(UINT style, int response);

} // namespace ui::gtk
