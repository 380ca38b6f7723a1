// How a control looks: its font and the colours of its last colour request, applied through a
// style provider of its own. A provider is reloaded only when the look changes, so asking for
// colours at every repaint does not restyle the control again and again.
#pragma once
#include "platform/ui/gtk/dialog_units.h"
#include "platform/ui/gtk/owned.h"
#include "platform/ui/window_model.h"

#include <optional>
#include <string>

namespace ui::gtk {

struct Look {
    std::optional<FontSpec> font;       // none: the dialog's
    std::optional<COLORREF> text;       // none: the theme's
    std::optional<COLORREF> background; // the brush; none: the theme's
    bool operator==(const Look&) const = default;
};

// The look that a colour request's answer asks for. A system brush stands for the theme's own
// colours, text and background; a brush the program made paints the control, with the text
// colour the program set.
Look LookFromColours(const Colours& colours);

std::string CssColour(COLORREF colour);

class ControlLook {
public:
    void Attach(GtkWidget* widget);
    // False when nothing changed.
    bool Apply(const Look& look);
    // Rules of the control's own parts (a progress bar's trough), kept with every look.
    void SetExtraCss(std::string css);
    const Look& Current() const { return m_look; }

private:
    Owned<GtkCssProvider> m_provider;
    Look m_look;
    std::string m_extra;
    bool m_applied = false;
};

} // namespace ui::gtk
