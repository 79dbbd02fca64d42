#include "engine/render/gl/FontAtlas.h"
#include "engine/render/gl/StrandAtlas.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

TEST(StrandAtlasTest, FourStrandsFadeTowardTheirEdgesAndTips) {
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        SCOPED_TRACE(quadrant);
        EXPECT_GT(StrandAtlas::coverage(quadrant, 0.5f, 0.1f), 0.9f);   // the root's middle
        EXPECT_LT(StrandAtlas::coverage(quadrant, 0.02f, 0.1f), 0.05f); // beside the root
        EXPECT_LT(StrandAtlas::coverage(quadrant, 0.5f, 0.99f), 0.05f); // the tip
        EXPECT_GT(StrandAtlas::coverage(quadrant, 0.5f, 0.1f), StrandAtlas::coverage(quadrant, 0.5f, 0.9f));
    }
    EXPECT_NE(StrandAtlas::coverage(0, 0.62f, 0.6f), StrandAtlas::coverage(1, 0.62f, 0.6f));

    const auto atlas = StrandAtlas::generate(64);
    ASSERT_EQ(atlas->width(), 64);
    // Quadrant 3 (upper right) holds the fourth strand: its root middle is opaque, its corner empty.
    EXPECT_GT(atlas->getPixel(48, 36).a, 0.9f);
    EXPECT_LT(atlas->getPixel(33, 33).a, 0.05f);
}

TEST(FontAtlasTest, LaysOutGlyphsOnTheBaselineAndReportsUnreadableFiles) {
    std::string error;
    const auto font = FontAtlas::load(FontAtlas::defaultFontFile(), 32.0f, error);
    ASSERT_NE(font, nullptr) << error;
    EXPECT_GT(font->ascent(32.0f), 20.0f);
    EXPECT_LT(font->descent(32.0f), 0.0f);
    EXPECT_NEAR(font->measure("WW", 64.0f), 2.0f * font->measure("W", 64.0f), 0.01f);
    EXPECT_LT(font->measure("ii", 32.0f), font->measure("WW", 32.0f));

    const auto quads = font->layout("A é", {100.0f, 50.0f}, 32.0f); // the space draws nothing
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_LE(quads[0].min.y, 51.0f); // 'A' sits on the baseline
    EXPECT_GT(quads[0].max.y, 70.0f);
    EXPECT_GT(quads[1].min.x, quads[0].max.x);
    EXPECT_GT(quads[0].uvMin.y, quads[0].uvMax.y); // the glyph's top has the smaller atlas v

    EXPECT_EQ(FontAtlas::load("/no/such/font.ttf", 32.0f, error), nullptr);
    EXPECT_NE(error.find("/no/such/font.ttf"), std::string::npos);
}

} // namespace
