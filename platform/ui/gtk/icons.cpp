/*
 * Turns the framework's icon resources into GdkPixbufs. An icon handle is read as a pointer to its
 * IconResource, and each image's packed ARGB words are unpacked into an RGBA pixbuf. PixbufOf
 * picks one image for a requested size and scales it when the widths differ.
 */
#include "platform/ui/gtk/icons.h"

#include "platform/ui/resources.h"

namespace ui::gtk {
namespace {

const IconResource* ResourceOf(HICON icon) {
    return reinterpret_cast<const IconResource*>(icon);
}

// Empty sizes and pixel arrays shorter than width × height are rejected, so the copy loop never
// reads past the vector.
Owned<GdkPixbuf> ToPixbuf(const IconImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < static_cast<size_t>(image.width) * image.height)
        return nullptr;
    Owned<GdkPixbuf> pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height));
    if (!pixbuf) return nullptr;
    guchar* data = gdk_pixbuf_get_pixels(pixbuf.get());
    const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Source rows are packed with no padding, but a pixbuf row may be wider than width ×
            // 4, so the destination offset uses the rowstride.
            const uint32_t argb = image.pixels[static_cast<size_t>(y) * image.width + x];
            guchar* p = data + y * stride + x * 4;
            // Each word is 0xAARRGGBB and is split into the pixbuf's R, G, B, A byte order;
            // 0x80FF0000 becomes FF 00 00 80, half-transparent red.
            p[0] = static_cast<guchar>(argb >> 16);
            p[1] = static_cast<guchar>(argb >> 8);
            p[2] = static_cast<guchar>(argb);
            p[3] = static_cast<guchar>(argb >> 24);
        }
    return pixbuf;
}

} // namespace

Owned<GdkPixbuf> PixbufOf(HICON icon, int size) {
    const IconResource* resource = ResourceOf(icon);
    if (!resource || resource->images.empty()) return nullptr;
    const IconImage* best = nullptr;
    // Among images at least `size` wide, the narrowest is preferred; while none fits, the widest
    // is kept. With widths 16, 32, 48 and size 24, 16 is taken first, then 32 fits and replaces
    // it, and 48 is wider than 32, so 32 is scaled down to 24. Only widths are compared.
    for (const IconImage& image : resource->images) {
        const bool fits = image.width >= size;
        if (!best)
            best = &image;
        else if (fits && (best->width < size || image.width < best->width))
            best = &image;
        else if (!fits && best->width < size && image.width > best->width)
            best = &image;
    }
    Owned<GdkPixbuf> pixbuf = ToPixbuf(*best);
    // A failed conversion gives none; an exact width match is returned unscaled.
    if (!pixbuf || best->width == size) return pixbuf;
    return Owned<GdkPixbuf>(gdk_pixbuf_scale_simple(pixbuf.get(), size, size, GDK_INTERP_BILINEAR));
}

// Images that fail to convert are left out, so the list may be shorter than the resource's, or
// empty.
std::vector<Owned<GdkPixbuf>> AllPixbufsOf(HICON icon) {
    std::vector<Owned<GdkPixbuf>> pictures;
    if (const IconResource* resource = ResourceOf(icon))
        for (const IconImage& image : resource->images)
            if (Owned<GdkPixbuf> p = ToPixbuf(image)) pictures.push_back(std::move(p));
    return pictures;
}

} // namespace ui::gtk
