/*
 * Turns the framework's brushes, fonts and icons into GDI objects. They are cached in three maps
 * keyed by the framework's own pointer plus the variant needed, so each object is built once and
 * handed out again until ReleaseDrawingObjects deletes them all at Stop.
 */
#include "platform/ui/win32/native_internal.h"

#include <map>
#include <tuple>

namespace ui::win32::native {
namespace {

std::map<std::pair<const void*, COLORREF>, HBRUSH> g_brushes;
std::map<std::tuple<const void*, std::wstring, int>, HFONT> g_fonts;
std::map<std::pair<const void*, int>, HICON> g_icons;

// The picture nearest in size at or above `size`, else the largest.
const Picture* Nearest(const Icon& icon, int size) {
    // With pictures 16, 32 and 48 wide and a size of 24, 16 is taken first and then replaced by
    // 32, the smallest at or above 24. With a size of 64 none reaches it, so the largest, 48,
    // wins. Pictures without pixels or with no area are never chosen.
    const Picture* best = nullptr;
    for (const Picture& p : icon.pictures) {
        if (p.width <= 0 || p.height <= 0 || !p.pixels) continue;
        if (!best)
            best = &p;
        else if (p.width >= size && (best->width < size || p.width < best->width))
            best = &p;
        else if (best->width < size && p.width > best->width)
            best = &p;
    }
    return best;
}

HICON MakeIcon(const Picture& picture, int size) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = size;
    header.bV5Height = -size; // top-down
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                      DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!colour || !bits) return nullptr;
    auto* out = static_cast<uint32_t*>(bits);
    // Nearest-neighbour scaling: for a 48-pixel-wide picture and a size of 32, column 31 reads
    // source column 31 * 48 / 32 = 46.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            out[y * size + x] =
                picture
                    .pixels[(y * picture.height / size) * picture.width + x * picture.width / size];
    // The alpha channel decides; the mask only has to be there.
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

} // namespace

HBRUSH BrushFor(const void* key, COLORREF colour) {
    HBRUSH& brush = g_brushes[{key, colour}];
    if (!brush) brush = CreateSolidBrush(colour);
    return brush;
}

HFONT FontFor(const Font& font, HWND dialog) {
    HFONT& made = g_fonts[{font.key, font.face, font.pointTenths}];
    if (made) return made;
    HDC dc = GetDC(dialog);
    // A negative height asks for that character height in pixels: 90 tenths (9 points) at 96 dots
    // per inch gives -(90 * 96 / 720) = -12.
    const int height = -MulDiv(font.pointTenths, GetDeviceCaps(dc, LOGPIXELSY), 720);
    ReleaseDC(dialog, dc);
    made = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, font.face.c_str());
    return made;
}

HICON IconFor(const Icon& icon, int size) {
    if (!icon.key) return nullptr;
    HICON& made = g_icons[{icon.key, size}];
    // A null result stays in the map and is tried again on the next request.
    if (!made)
        if (const Picture* picture = Nearest(icon, size)) made = MakeIcon(*picture, size);
    return made;
}

void ReleaseDrawingObjects() {
    for (auto& [key, brush] : g_brushes) DeleteObject(brush);
    for (auto& [key, font] : g_fonts) DeleteObject(font);
    for (auto& [key, icon] : g_icons) DestroyIcon(icon);
    g_brushes.clear();
    g_fonts.clear();
    g_icons.clear();
}

} // namespace ui::win32::native
