/*
 * Turns a dialog template's font into a Pango description and a CSS block, measures its base units
 * on a real Pango context, and converts dialog-unit rectangles to pixels through the rounding
 * MulDiv.
 */
#include "platform/ui/gtk/dialog_units.h"

#include "platform/ui/gtk/text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace ui::gtk {
namespace {

std::string FamilyOf(const std::wstring& face) {
    if (face.empty() || face == L"MS Shell Dlg" || face == L"MS Shell Dlg 2") return "Sans";
    return ToUtf8(face);
}

int WeightOf(const FontSpec& font) {
    // A weight of 0 means the default, 400.
    return font.weight > 0 ? font.weight : 400;
}

} // namespace

int MulDiv(int a, int b, int c) {
    if (c == 0) return 0;
    // The product is taken in 64 bits so a * b cannot overflow; for example, MulDiv(7, 6, 4) gives
    // (42 + 2) / 4 = 11, and MulDiv(-7, 6, 4) gives -11.
    const int64_t product = static_cast<int64_t>(a) * b;
    const int64_t half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

OwnedFontDescription NewFontDescription(const FontSpec& font) {
    OwnedFontDescription desc(pango_font_description_new());
    pango_font_description_set_family(desc.get(), FamilyOf(font.face).c_str());
    pango_font_description_set_size(desc.get(), static_cast<int>(font.points * PANGO_SCALE));
    pango_font_description_set_weight(desc.get(), static_cast<PangoWeight>(WeightOf(font)));
    pango_font_description_set_style(desc.get(),
                                     font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

std::string FontCss(const FontSpec& font) {
    // Built by hand: the user's locale may write decimals with a comma, which CSS rejects.
    const long tenths = std::lround(font.points * 10);
    // Sizes are rounded to tenths: 8.5 points is 85 tenths and prints 8.5pt, while 9 points prints
    // 9pt; labs keeps the digit positive for negative sizes.
    char size[32];
    if (tenths % 10 == 0)
        std::snprintf(size, sizeof size, "%ldpt", tenths / 10);
    else
        std::snprintf(size, sizeof size, "%ld.%ldpt", tenths / 10, std::labs(tenths % 10));
    return "font-family: \"" + FamilyOf(font.face) + "\"; font-size: " + size +
           "; font-weight: " + std::to_string(WeightOf(font)) +
           "; font-style: " + (font.italic ? "italic" : "normal") + ";";
}

BaseUnits MeasureBaseUnits(PangoContext* context, const FontSpec& font) {
    OwnedFontDescription desc = NewFontDescription(font);
    Owned<PangoLayout> layout(pango_layout_new(context));
    pango_layout_set_font_description(layout.get(), desc.get());
    // The average width is taken over the alphabet in both cases, as Windows does.
    pango_layout_set_text(layout.get(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
    int width = 0;
    pango_layout_get_pixel_size(layout.get(), &width, nullptr);
    BaseUnits units;
    // The text holds 52 letters, so width / 26 is twice the average; adding 1 and halving rounds
    // it, so a width of 364 pixels gives 14, then 7.
    units.x = (width / 26 + 1) / 2;
    OwnedFontMetrics metrics(pango_context_get_metrics(context, desc.get(), nullptr));
    // Character height is ascent plus descent, each rounded to whole pixels.
    units.y = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics.get())) +
              PANGO_PIXELS(pango_font_metrics_get_descent(metrics.get()));
    return units;
}

PixelRect DialogToPixels(int x, int y, int width, int height, BaseUnits units) {
    // x and width scale by a quarter of units.x, y and height by an eighth of units.y; 14 units
    // high at units.y 15 is 210 / 8, which rounds to 26 pixels.
    return {MulDiv(x, units.x, 4), MulDiv(y, units.y, 8), MulDiv(width, units.x, 4),
            MulDiv(height, units.y, 8)};
}

} // namespace ui::gtk
