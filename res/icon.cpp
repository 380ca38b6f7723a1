#include "res/icon.h"

#include "res/resource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace res {
namespace {

constexpr uint32_t kOutline = 0x202020;
constexpr uint32_t kBody = 0x00C000;
constexpr uint32_t kFlash = 0xFFD000;
constexpr uint32_t kRing = 0xFFFFFF;
constexpr uint32_t kGlass = 0x2040A0;
constexpr uint32_t kLight = 0xE02020;

// A filled rounded rectangle or circle in pixels, with its colour (0xRRGGBB).
struct Shape {
    double left, top, right, bottom;
    double radius; // corner radius; a circle is a square with radius half its side
    uint32_t colour;

    // Signed distance of a point from the edge, negative inside.
    double Distance(double x, double y) const {
        const double qx = std::abs(x - (left + right) / 2) - ((right - left) / 2 - radius);
        const double qy = std::abs(y - (top + bottom) / 2) - ((bottom - top) / 2 - radius);
        const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        return outside + std::min(std::max(qx, qy), 0.0) - radius;
    }
};

Shape Circle(double cx, double cy, double r, uint32_t colour) {
    return {cx - r, cy - r, cx + r, cy + r, r, colour};
}

// The picture is designed on a 16-unit grid. Edges land on whole pixels at every size, mirrored
// about the centre, so outlines stay sharp and the camera stays centred.
class Grid {
public:
    explicit Grid(int size) : m_size(size), m_scale(size / 16.0) {}
    double Edge(double units) const {
        return units <= 8 ? std::round(units * m_scale)
                          : m_size - std::round((16 - units) * m_scale);
    }
    double Length(double units) const { return units * m_scale; }
    // Outline width: one pixel at the small sizes.
    double Line() const { return std::max(1.0, std::round(Length(0.6))); }

private:
    int m_size;
    double m_scale;
};

// Bottom to top: a flash housing on the top edge, the body, the lens in the body's middle, and
// a glint and a small light once there is room for them.
std::vector<Shape> Shapes(int size) {
    const Grid g(size);
    const double w = g.Line();
    std::vector<Shape> shapes;
    const double fl = g.Edge(4), ft = g.Edge(3), fr = g.Edge(8), fb = g.Edge(6);
    shapes.push_back({fl, ft, fr, fb, g.Length(0.5), kOutline});
    shapes.push_back({fl + w, ft + w, fr - w, fb, std::max(0.0, g.Length(0.5) - w), kFlash});

    const double l = g.Edge(1), t = g.Edge(5), r = g.Edge(15), b = g.Edge(13);
    const double corner = g.Length(1.5);
    shapes.push_back({l, t, r, b, corner, kOutline});
    shapes.push_back({l + w, t + w, r - w, b - w, std::max(0.0, corner - w), kBody});

    const double cx = (l + r) / 2, cy = (t + b) / 2;
    const double lens = (b - t) / 2 - w - g.Length(0.25);
    shapes.push_back(Circle(cx, cy, lens, kOutline));
    shapes.push_back(Circle(cx, cy, lens - w, kRing));
    shapes.push_back(Circle(cx, cy, lens - w - std::max(1.0, g.Length(0.75)), kGlass));
    if (size >= 32) {
        const double glint = lens * 0.35;
        shapes.push_back(Circle(cx - glint, cy - glint, g.Length(0.5), kRing));
        const double ll = g.Edge(12), lt = g.Edge(6), lr = g.Edge(13), lb = g.Edge(7);
        shapes.push_back({ll, lt, lr, lb, (lr - ll) / 2, kLight});
    }
    return shapes;
}

// At 16 pixels curves blur into grey: that size is drawn by hand, on the same grid.
constexpr const char* kSmall[16] = {
    "................", //
    "................", //
    "................", //
    "....KKKK........", //
    "....KYYK........", //
    ".KKKKKKKKKKKKKK.", //
    ".KGGGGWWWWGGGGK.", //
    ".KGGGWBBBBWGGGK.", //
    ".KGGGWBBBBWGGGK.", //
    ".KGGGWBBBBWGGGK.", //
    ".KGGGWBBBBWGGGK.", //
    ".KGGGGWWWWGGGGK.", //
    ".KKKKKKKKKKKKKK.", //
    "................", //
    "................", //
    "................", //
};

std::vector<uint32_t> DrawSmall() {
    std::vector<uint32_t> pixels(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint32_t rgb = 0;
            switch (kSmall[y][x]) {
            case 'K':
                rgb = kOutline;
                break;
            case 'G':
                rgb = kBody;
                break;
            case 'Y':
                rgb = kFlash;
                break;
            case 'W':
                rgb = kRing;
                break;
            case 'B':
                rgb = kGlass;
                break;
            default:
                continue; // transparent
            }
            pixels[y * 16 + x] = 0xFF000000 | rgb;
        }
    return pixels;
}

// The share of a pixel that a shape covers. Only pixels on an edge are sampled, on a grid of
// points, so curved edges are smooth and drawing the large picture stays quick.
double Coverage(const Shape& shape, int x, int y) {
    const double d = shape.Distance(x + 0.5, y + 0.5);
    if (d <= -0.75) return 1;
    if (d >= 0.75) return 0;
    constexpr int kSamples = 4;
    int inside = 0;
    for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
            if (shape.Distance(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) < 0) ++inside;
    return inside / double(kSamples * kSamples);
}

// Each shape is laid over the ones below it, its coverage of a pixel as its opacity there.
std::vector<uint32_t> Draw(int size) {
    if (size == 16) return DrawSmall();
    struct Premultiplied {
        double r = 0, g = 0, b = 0, a = 0;
    };
    std::vector<Premultiplied> canvas(static_cast<size_t>(size) * size);
    for (const Shape& shape : Shapes(size)) {
        const double colour[3] = {((shape.colour >> 16) & 0xFF) / 255.0,
                                  ((shape.colour >> 8) & 0xFF) / 255.0,
                                  (shape.colour & 0xFF) / 255.0};
        const int x0 = std::max(0, static_cast<int>(std::floor(shape.left)));
        const int x1 = std::min(size, static_cast<int>(std::ceil(shape.right)));
        const int y0 = std::max(0, static_cast<int>(std::floor(shape.top)));
        const int y1 = std::min(size, static_cast<int>(std::ceil(shape.bottom)));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const double c = Coverage(shape, x, y);
                if (c == 0) continue;
                Premultiplied& p = canvas[static_cast<size_t>(y) * size + x];
                p.r = colour[0] * c + p.r * (1 - c);
                p.g = colour[1] * c + p.g * (1 - c);
                p.b = colour[2] * c + p.b * (1 - c);
                p.a = c + p.a * (1 - c);
            }
    }
    std::vector<uint32_t> pixels(canvas.size());
    for (size_t i = 0; i < canvas.size(); ++i) {
        const Premultiplied& p = canvas[i];
        if (p.a <= 0) continue;
        const auto byte = [](double v) {
            return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
        };
        pixels[i] =
            byte(p.a) << 24 | byte(p.r / p.a) << 16 | byte(p.g / p.a) << 8 | byte(p.b / p.a);
    }
    return pixels;
}

struct Pictures {
    std::array<std::vector<uint32_t>, std::size(kIconSizes)> pixels;
    std::array<ui::IconImage, std::size(kIconSizes)> images;
    std::array<ui::IconResource, 1> resources;

    Pictures() {
        for (size_t i = 0; i < std::size(kIconSizes); ++i) {
            pixels[i] = Draw(kIconSizes[i]);
            images[i] = {kIconSizes[i], kIconSizes[i], pixels[i]};
        }
        resources[0] = {IDR_MAINFRAME, images};
    }
};

const Pictures& All() {
    static const Pictures pictures;
    return pictures;
}

} // namespace

std::span<const uint32_t> IconPicture(int size) {
    const Pictures& all = All();
    for (size_t i = 0; i < std::size(kIconSizes); ++i)
        if (kIconSizes[i] == size) return all.pixels[i];
    return {};
}

std::span<const ui::IconResource> Icons() {
    return All().resources;
}

} // namespace res
