// Icons of the resources as GTK pictures.
#pragma once
#include "platform/ui/gtk/owned.h"
#include "platform/ui/handles.h"

#include <vector>

namespace ui::gtk {

// The icon's picture at the size asked for: the smallest image at least that large, else the
// largest, scaled to fit. None for no icon.
Owned<GdkPixbuf> PixbufOf(HICON icon, int size);
// Every image of the icon at its own size, for the window manager to choose from.
std::vector<Owned<GdkPixbuf>> AllPixbufsOf(HICON icon);

} // namespace ui::gtk
