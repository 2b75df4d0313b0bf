/*
 * Feeds hand-made pixel buffers to MeasureImage and checks the colour count, the share of the
 * commonest colour and the verdict LooksDrawn draws from them. Filled supplies a packed
 * single-colour picture, which a test may then vary byte by byte.
 */
#include "frontend/image_stats.h"

#include <vector>

#include <gtest/gtest.h>

namespace {
// Needs at least three channels, since blue is written at offset 2; a fourth channel keeps the 255
// it starts with.
std::vector<unsigned char> Filled(int w, int h, int channels, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> px(static_cast<size_t>(w * h * channels), 255);
    for (int i = 0; i < w * h; ++i) {
        px[static_cast<size_t>(i * channels)] = r;
        px[static_cast<size_t>(i * channels + 1)] = g;
        px[static_cast<size_t>(i * channels + 2)] = b;
    }
    return px;
}
}  // namespace

TEST(ImageStats, OneColourEverywhereIsBlank) {
    const auto px = Filled(40, 30, 3, 10, 20, 30);
    const ImageStats s = MeasureImage(px.data(), 40, 30, 3);
    EXPECT_EQ(s.distinctColors, 1);
    EXPECT_DOUBLE_EQ(s.dominantShare, 1.0);
    EXPECT_FALSE(LooksDrawn(s));
}

TEST(ImageStats, AVariedPictureLooksDrawnAndAlphaIsIgnored) {
    auto px = Filled(64, 64, 4, 0, 0, 0);
    for (int i = 0; i < 64 * 64; ++i) {
        // Red holds the column times 4 and green the row times 4, at most 252, so each of the 4096
        // pixels gets its own colour.
        px[static_cast<size_t>(i * 4)] = static_cast<unsigned char>(i % 64 * 4);
        px[static_cast<size_t>(i * 4 + 1)] = static_cast<unsigned char>(i / 64 * 4);
        px[static_cast<size_t>(i * 4 + 3)] = static_cast<unsigned char>(i % 7);  // must not add colours
    }
    const ImageStats s = MeasureImage(px.data(), 64, 64, 4);
    EXPECT_EQ(s.distinctColors, 64 * 64);
    EXPECT_TRUE(LooksDrawn(s));
}

TEST(ImageStats, NoiseOnAnAlmostEmptyFrameIsStillBlank) {
    auto px = Filled(100, 100, 3, 5, 5, 5);
    // Red takes 200 values, which passes the colour count, but at least 9500 of 10000 pixels keep
    // the fill.
    for (int i = 0; i < 500; ++i) px[static_cast<size_t>(i * 3)] = static_cast<unsigned char>(i % 200);  // 5% varied
    const ImageStats s = MeasureImage(px.data(), 100, 100, 3);
    EXPECT_GE(s.distinctColors, 64);
    EXPECT_GT(s.dominantShare, 0.9);
    EXPECT_FALSE(LooksDrawn(s));
}

TEST(ImageStats, NoPixelsMeasureAsNothing) {
    EXPECT_EQ(MeasureImage(nullptr, 10, 10, 3).distinctColors, 0);
    const auto px = Filled(2, 2, 3, 1, 2, 3);
    EXPECT_EQ(MeasureImage(px.data(), 0, 2, 3).distinctColors, 0);
    EXPECT_EQ(MeasureImage(px.data(), 2, 2, 2).distinctColors, 0);
}
