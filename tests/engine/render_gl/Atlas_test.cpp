/*
 * Checks a font atlas both through the quads it lays out and through the texels of its texture.
 * Each test loads its own atlas and stops at once if that fails, since the later lines dereference
 * the result. Positions grow upward while a glyph's top has the smaller v, so the texel test takes
 * its first row from uvMax.y and its last from uvMin.y.
 */
#include "engine/render/gl/FontAtlas.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

using namespace engine;

namespace {

TEST(FontAtlasTest, LaysOutGlyphsOnTheBaselineAndReportsUnreadableFiles) {
    std::string error;
    const auto font = FontAtlas::load(FontAtlas::defaultFontFile(), 32.0f, error);
    ASSERT_NE(font, nullptr) << error;
    EXPECT_GT(font->ascent(32.0f), 20.0f);
    EXPECT_LT(font->descent(32.0f), 0.0f);
    EXPECT_NEAR(font->measure("WW", 64.0f), 2.0f * font->measure("W", 64.0f), 0.01f);
    EXPECT_LT(font->measure("ii", 32.0f), font->measure("WW", 32.0f));

    const auto quads = font->layout("A é", {100.0f, 50.0f}, 32.0f); // the space draws nothing
    // The é takes more than one byte in UTF-8 but must come out as a single quad.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_LE(quads[0].min.y, 51.0f); // 'A' sits on the baseline
    EXPECT_GT(quads[0].max.y, 70.0f);
    EXPECT_GT(quads[1].min.x, quads[0].max.x);
    EXPECT_GT(quads[0].uvMin.y, quads[0].uvMax.y); // the glyph's top has the smaller atlas v

    EXPECT_EQ(FontAtlas::load("/no/such/font.ttf", 32.0f, error), nullptr);
    EXPECT_NE(error.find("/no/such/font.ttf"), std::string::npos);
}

TEST(FontAtlasTest, EveryGlyphHasAnEmptyBorderSoFilteringNeverPicksUpItsNeighbours) {
    std::string error;
    const auto font = FontAtlas::load(FontAtlas::defaultFontFile(), 48.0f, error);
    ASSERT_NE(font, nullptr) << error;
    const Texture2D& atlas = *font->texture();
    const int size = atlas.width();
    // Bilinear samples at a glyph's edge reach one texel out; the first smaller mip level reaches two.
    constexpr int kBorder = 2;
    for (char c = '!'; c <= '~'; ++c) {
        const auto quads = font->layout(std::string(1, c), {0.0f, 0.0f}, 48.0f);
        ASSERT_EQ(quads.size(), 1u) << c;
        // Rounding absorbs float error in the product, which a plain cast would cut down to the
        // texel before. One side length serves both axes, so the atlas has to be square.
        const int x0 = static_cast<int>(std::lround(quads[0].uvMin.x * static_cast<float>(size)));
        const int x1 = static_cast<int>(std::lround(quads[0].uvMax.x * static_cast<float>(size)));
        const int y0 = static_cast<int>(std::lround(quads[0].uvMax.y * static_cast<float>(size)));
        const int y1 = static_cast<int>(std::lround(quads[0].uvMin.y * static_cast<float>(size)));
        int covered = 0;
        // The bounds are clamped because a glyph may lie at the atlas's edge. With x0 = 10 and x1
        // = 20, columns 8 to 21 are visited.
        for (int y = std::max(0, y0 - kBorder); y < std::min(size, y1 + kBorder); ++y) {
            for (int x = std::max(0, x0 - kBorder); x < std::min(size, x1 + kBorder); ++x) {
                const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
                covered += !inside && atlas.getPixel(x, y).a > 0.0f ? 1 : 0;
            }
        }
        EXPECT_EQ(covered, 0) << "coverage next to '" << c << "'";
    }
}

} // namespace
