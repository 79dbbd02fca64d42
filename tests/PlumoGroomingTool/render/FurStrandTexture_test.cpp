#include "PlumoGroomingTool/Shader/FurStrandTexture.h"

#include <gtest/gtest.h>

using PlumoGroomingTool::FurStrandTexture;

namespace {

/// Mean alpha of quadrant `quadrant` of `atlas` over the rows from `v0` to `v1` (quadrant heights).
float meanAlpha(const engine::Texture2D& atlas, int quadrant, float v0, float v1) {
    const int half = atlas.width() / 2;
    const int x0 = (quadrant % 2) * half;
    const int y0 = (quadrant / 2) * half;
    float sum = 0.0f;
    int count = 0;
    for (int y = static_cast<int>(v0 * half); y < static_cast<int>(v1 * half); ++y) {
        for (int x = 0; x < half; ++x) {
            sum += atlas.getPixel(x0 + x, y0 + y).a;
            ++count;
        }
    }
    return sum / static_cast<float>(count);
}

TEST(FurStrandTextureTest, EachQuadrantIsADistinctLockOfHairsFadingToItsTipAndSides) {
    const auto atlas = FurStrandTexture::generate(128);
    ASSERT_EQ(atlas->width(), 128);
    EXPECT_EQ(atlas->filterMode, engine::FilterMode::Bilinear) << "filtered through mip levels";
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        SCOPED_TRACE(quadrant);
        // Dense at the root, thinning along the lock, transparent at the tip.
        const float root = meanAlpha(*atlas, quadrant, 0.0f, 0.2f);
        const float middle = meanAlpha(*atlas, quadrant, 0.4f, 0.6f);
        const float tip = meanAlpha(*atlas, quadrant, 0.97f, 1.0f);
        EXPECT_GT(root, 0.35f);
        EXPECT_GT(root, middle);
        EXPECT_LT(tip, 0.01f);
        // The card's sides are empty, so a card never shows its straight edges.
        for (float v : {0.1f, 0.5f, 0.8f}) {
            EXPECT_LT(FurStrandTexture::sample(quadrant, 0.02f, v).a, 0.01f) << v;
            EXPECT_LT(FurStrandTexture::sample(quadrant, 0.98f, v).a, 0.01f) << v;
        }
        // Many fine hairs, not one band: across the middle of the lock coverage rises and falls often,
        // and the hairs differ in brightness.
        int crossings = 0;
        float darkest = 1.0f;
        float brightest = 0.0f;
        bool wasCovered = false;
        for (int i = 0; i < 512; ++i) {
            const glm::vec4 texel =
                FurStrandTexture::sample(quadrant, (static_cast<float>(i) + 0.5f) / 512.0f, 0.6f);
            const bool covered = texel.a > 0.5f;
            crossings += covered != wasCovered ? 1 : 0;
            wasCovered = covered;
            if (covered) {
                darkest = std::min(darkest, texel.r);
                brightest = std::max(brightest, texel.r);
            }
        }
        EXPECT_GE(crossings, 2 * 4) << "at least four separate hairs";
        EXPECT_GT(brightest - darkest, 0.08f);
    }
    // The four locks differ.
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            float difference = 0.0f;
            for (int i = 0; i < 64; ++i) {
                for (int j = 0; j < 64; ++j) {
                    const float u = (static_cast<float>(i) + 0.5f) / 64.0f;
                    const float v = (static_cast<float>(j) + 0.5f) / 64.0f;
                    difference +=
                        std::abs(FurStrandTexture::sample(a, u, v).a - FurStrandTexture::sample(b, u, v).a);
                }
            }
            EXPECT_GT(difference / (64.0f * 64.0f), 0.03f) << a << " and " << b;
        }
    }
}

} // namespace
