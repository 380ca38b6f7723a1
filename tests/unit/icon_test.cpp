// The application icon: a picture of its own at every size it is shown at, centred.
#include "platform/ui/resources.h"
#include "res/icon.h"
#include "res/resource.h"
#include "res/resources.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Margins {
    int left, right, top, bottom;
};

// Rows and columns left fully transparent on each side.
Margins MarginsOf(std::span<const uint32_t> pixels, int size) {
    Margins m{size, size, size, size};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (pixels[static_cast<size_t>(y) * size + x] >> 24) {
                m.left = std::min(m.left, x);
                m.right = std::min(m.right, size - 1 - x);
                m.top = std::min(m.top, y);
                m.bottom = std::min(m.bottom, size - 1 - y);
            }
    return m;
}

TEST(Icon, EverySizeHasItsOwnCentredPicture) {
    for (int size : res::kIconSizes) {
        SCOPED_TRACE(size);
        const std::span<const uint32_t> picture = res::IconPicture(size);
        ASSERT_EQ(picture.size(), static_cast<size_t>(size) * size);
        const Margins m = MarginsOf(picture, size);
        EXPECT_EQ(m.left, m.right);
        EXPECT_EQ(m.top, m.bottom);
        // The camera fills most of the square: not a small picture in a corner.
        EXPECT_LE(m.left, size / 8);
        // Its middle, the lens, is solid.
        EXPECT_EQ(picture[static_cast<size_t>(size / 2) * size + size / 2] >> 24, 0xFFu);
    }
    EXPECT_TRUE(res::IconPicture(20).empty());
    EXPECT_TRUE(res::IconPicture(0).empty());
}

TEST(Icon, LargerSizesAreDrawnNotBlownUp) {
    // A picture scaled up from 16 pixels by nearest neighbour repeats each pixel in blocks, and
    // has no edge pixels between transparent and opaque.
    const std::span<const uint32_t> small = res::IconPicture(16);
    for (int size : res::kIconSizes) {
        if (size == 16) continue;
        SCOPED_TRACE(size);
        const std::span<const uint32_t> picture = res::IconPicture(size);
        bool scaledCopy = true;
        bool smoothEdge = false;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const uint32_t p = picture[static_cast<size_t>(y) * size + x];
                scaledCopy = scaledCopy && p == small[(y * 16 / size) * 16 + x * 16 / size];
                const uint32_t alpha = p >> 24;
                smoothEdge = smoothEdge || (alpha > 0 && alpha < 0xFF);
            }
        EXPECT_FALSE(scaledCopy);
        EXPECT_TRUE(smoothEdge);
    }
}

TEST(Icon, TheResourceHoldsEveryPicture) {
    ui::SetResourceModule(&res::Module());
    const ui::IconResource* icon = ui::FindIcon(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->images.size(), std::size(res::kIconSizes));
    for (size_t i = 0; i < icon->images.size(); ++i) {
        const ui::IconImage& image = icon->images[i];
        EXPECT_EQ(image.width, res::kIconSizes[i]);
        EXPECT_EQ(image.height, res::kIconSizes[i]);
        EXPECT_EQ(image.pixels.data(), res::IconPicture(res::kIconSizes[i]).data());
    }
}

} // namespace
