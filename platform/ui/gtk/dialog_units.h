// Dialog templates measure in dialog units: a quarter of the template font's average character
// width across, an eighth of its height down. Windows laid out from them grow with the font.
#pragma once
#include "platform/ui/gtk/owned.h"

#include <string>

namespace ui::gtk {

struct FontSpec {
    std::wstring face;
    double points = 9;
    int weight = 400; // 0 for the default weight
    bool italic = false;
    bool operator==(const FontSpec&) const = default;
};

struct BaseUnits {
    int x = 0; // average character width, pixels
    int y = 0; // character height, pixels
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// a * b / c rounded half away from zero; 0 when c is 0.
int MulDiv(int a, int b, int c);

// The font as Pango knows it; faces that exist only as Windows aliases map to the desktop's
// sans-serif face.
OwnedFontDescription NewFontDescription(const FontSpec& font);
// The font as a CSS declaration block body.
std::string FontCss(const FontSpec& font);

// Measured on the context the window draws with, so the units follow its resolution.
BaseUnits MeasureBaseUnits(PangoContext* context, const FontSpec& font);

PixelRect DialogToPixels(int x, int y, int width, int height, BaseUnits units);

} // namespace ui::gtk
