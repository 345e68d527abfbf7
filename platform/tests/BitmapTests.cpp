#include "platform/Bitmap.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

TEST(Bitmap, StartsTransparentBlackAndKeepsRowsFromTheTop) {
    Bitmap image(3, 2);
    EXPECT_EQ(image.width(), 3);
    EXPECT_EQ(image.height(), 2);
    EXPECT_EQ(image.bytesPerRow(), 12u);
    ASSERT_EQ(image.byteCount(), 24u);
    for (std::size_t i = 0; i < image.byteCount(); ++i) EXPECT_EQ(image.data()[i], 0);

    image.setPixel(2, 1, {10, 20, 30, 40});
    EXPECT_EQ(image.pixel(2, 1), (Bitmap::Pixel{10, 20, 30, 40}));
    EXPECT_EQ(image.row(1)[8], 10);
    EXPECT_EQ(image.data()[23], 40);
    EXPECT_EQ(image.pixel(0, 0), Bitmap::Pixel{});
}

TEST(Bitmap, EmptySizesGiveAnEmptyImage) {
    for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, 4}}) {
        const Bitmap image(w, h);
        EXPECT_TRUE(image.isEmpty());
        EXPECT_EQ(image.width(), 0);
        EXPECT_EQ(image.height(), 0);
        EXPECT_EQ(image.byteCount(), 0u);
    }
    EXPECT_EQ(Bitmap(0, 3), Bitmap());
}

TEST(Bitmap, EqualityComparesPixels) {
    Bitmap a(2, 2);
    Bitmap b(2, 2);
    EXPECT_EQ(a, b);
    b.setPixel(1, 1, {0, 0, 0, 1});
    EXPECT_NE(a, b);
    EXPECT_NE(Bitmap(2, 1), Bitmap(1, 2));
}

}  // namespace
}  // namespace sorvel
