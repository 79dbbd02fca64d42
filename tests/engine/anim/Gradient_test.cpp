/*
 * Checks Gradient by evaluating it at chosen times and comparing the resulting RGBA values. Colour
 * and alpha have separate key lists, so an expected value combines two independent lookups. The
 * cases include times before the first key and after the last, where the end values hold.
 */
#include "engine/anim/Gradient.h"
#include "engine/core/Log.h"

#include <glm/vec4.hpp>
#include <gtest/gtest.h>
#include <vector>

namespace engine {
namespace {

// Red at 0 to blue at 1; alpha keys at other times (given out of order): opaque at 0.2, clear at 0.6.
class GradientTest : public testing::Test {
protected:
    GradientTest() {
        // Each key is written value first, then time: {0.0f, 0.6f} is alpha 0 at time 0.6.
        gradient.setKeys({{{1.0f, 0.0f, 0.0f}, 0.0f}, {{0.0f, 0.0f, 1.0f}, 1.0f}},
                         {{0.0f, 0.6f}, {1.0f, 0.2f}});
    }
    Gradient gradient;
};

struct GradientCase {
    float time;
    glm::vec4 expected;
};

// Compares component by component, so a failure names the time and the channel that is off.
void expectCases(const Gradient& gradient, const std::vector<GradientCase>& cases) {
    for (const GradientCase& c : cases) {
        const glm::vec4 value = gradient.evaluate(c.time);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(value[i], c.expected[i], 1e-6f) << "t = " << c.time << ", component " << i;
        }
    }
}

// At 0.5 the alpha is (0.5 - 0.2) / (0.6 - 0.2) = 0.75 of the way from 1 to 0, hence 0.25, while
// the colour is halfway from red to blue.
TEST_F(GradientTest, BlendInterpolatesColourAndAlphaIndependently) {
    expectCases(gradient, {
                              {-1.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
                              {0.1f, {0.9f, 0.0f, 0.1f, 1.0f}},
                              {0.5f, {0.5f, 0.0f, 0.5f, 0.25f}},
                              {0.6f, {0.4f, 0.0f, 0.6f, 0.0f}},
                              {2.0f, {0.0f, 0.0f, 1.0f, 0.0f}},
                          });
}

// At 0.3 the next colour key is blue at 1 and the next alpha key is 0 at 0.6. A time exactly on a
// key, such as 0.2, takes that key.
TEST_F(GradientTest, FixedTakesTheFirstKeyAtOrAfterTheTime) {
    gradient.setMode(GradientMode::Fixed);
    expectCases(gradient, {
                              {-1.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
                              {0.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
                              {0.1f, {0.0f, 0.0f, 1.0f, 1.0f}},
                              {0.2f, {0.0f, 0.0f, 1.0f, 1.0f}},
                              {0.3f, {0.0f, 0.0f, 1.0f, 0.0f}},
                              {0.7f, {0.0f, 0.0f, 1.0f, 0.0f}},
                              {2.0f, {0.0f, 0.0f, 1.0f, 0.0f}},
                          });
}

TEST(Gradient, DefaultIsOpaqueWhiteAndKeysAreLimited) {
    LogCapture log;
    Gradient gradient;
    expectCases(gradient, {{0.5f, glm::vec4(1.0f)}});

    std::vector<GradientColorKey> colors;
    // Times fall from 1.0 to 0.1. The first eight given end at 0.3, which sorting then brings to
    // the front; sorting before cutting would leave 0.1 there.
    for (int i = 0; i < 10; ++i) {
        colors.push_back({glm::vec3(static_cast<float>(i) / 10.0f), 1.0f - static_cast<float>(i) / 10.0f});
    }
    gradient.setKeys(colors, {});
    ASSERT_EQ(gradient.colorKeys().size(), 8u);
    EXPECT_FLOAT_EQ(gradient.colorKeys().front().time, 0.3f);
    EXPECT_FLOAT_EQ(gradient.colorKeys().back().time, 1.0f);
    EXPECT_TRUE(
        log.contains(LogLevel::Warning, "Gradient: 10 colour keys given, only the first 8 are kept."));
    EXPECT_FLOAT_EQ(gradient.evaluate(0.5f).a, 1.0f);
}

} // namespace
} // namespace engine
