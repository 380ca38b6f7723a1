#include "platform/ui/gtk/control_look.h"

#include "platform/ui/gdi.h"

#include <cstdio>

namespace ui::gtk {

Look LookFromColours(const Colours& colours) {
    Look look;
    if (!colours.asked) return look;
    // A system brush is the theme's background; the default handler's text colour was picked for
    // the platform's light face and would be unreadable on a dark theme, so the theme's text
    // colour goes with it.
    const Brush* brush = ToBrush(colours.brush);
    if (!brush || brush->stock) return look;
    look.text = colours.text;
    look.background = brush->colour;
    return look;
}

std::string CssColour(COLORREF colour) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", colour & 0xFF, (colour >> 8) & 0xFF,
                  (colour >> 16) & 0xFF);
    return buffer;
}

void ControlLook::Attach(GtkWidget* widget) {
    m_provider.reset(gtk_css_provider_new());
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                   GTK_STYLE_PROVIDER(m_provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void ControlLook::SetExtraCss(std::string css) {
    m_extra = std::move(css);
    m_applied = false;
}

bool ControlLook::Apply(const Look& look) {
    if (!m_provider || (m_applied && look == m_look)) return false;
    std::string css = "* {";
    if (look.font) css += FontCss(*look.font);
    if (look.text) css += " color: " + CssColour(*look.text) + ";";
    if (look.background)
        css += " background-color: " + CssColour(*look.background) + "; background-image: none;";
    css += " } " + m_extra;
    gtk_css_provider_load_from_data(m_provider.get(), css.c_str(), -1, nullptr);
    m_look = look;
    m_applied = true;
    return true;
}

} // namespace ui::gtk
