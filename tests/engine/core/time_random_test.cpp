/*
 * Checks frame timing against exact step counts, and the seeded random generator against its
 * bounds. The timing tests run frames of chosen length through the fixture's app instead of
 * measuring real time; the random test needs no world.
 */
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "support/TestWorld.h"

#include <set>

using namespace engine;

namespace {

class FixedCounter : public Component {
public:
    void fixedUpdate() override { ++steps; }
    int steps = 0;
};

class TimeTest : public plumo::test::TestWorld {};

TEST_F(TimeTest, FixedStepsFollowTheAccumulator) {
    auto& counter = GameObject::create("c").addComponent<FixedCounter>();
    runFrames(61); // the first frame only starts the component
    EXPECT_NEAR(Time::time(), 61.0f / 60.0f, 1e-4f);
    // The 50 steps use 1.0 s of about 1.0167 s. The 0.0167 s left over is short of another step,
    // so a small rounding error cannot change the count.
    EXPECT_EQ(counter.steps, 50) << "61 frames of 1/60 s hold 50 whole steps of 0.02 s";
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
}

TEST_F(TimeTest, DeltaTimeIsScaledAndClamped) {
    // A one-second frame is cut to the maximum, and even the unscaled delta reports the cut value.
    app().runFrame(1.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), Time::maximumDeltaTime());
    Time::setTimeScale(0.5f);
    app().runFrame(0.1f);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
    EXPECT_EQ(Time::frameCount(), 2);
}

TEST(RandomTest, ReproducibleForASeedAndWithinRanges) {
    RandomGenerator a(42), b(42), c(43);
    bool differs = false;
    std::set<int> seen;
    for (int i = 0; i < 100; ++i) {
        const uint32_t x = a.next();
        EXPECT_EQ(x, b.next());
        // One differing draw in 100 is enough, as two seeds may still agree on single values.
        differs |= x != c.next();
    }
    for (int i = 0; i < 2000; ++i) {
        const int r = a.range(3, 7);
        EXPECT_GE(r, 3);
        EXPECT_LT(r, 7);
        seen.insert(r);
        const float f = a.range(-1.0f, 1.0f);
        EXPECT_GE(f, -1.0f);
        EXPECT_LE(f, 1.0f);
        EXPECT_LE(glm::length(a.insideUnitSphere()), 1.0f + 1e-5f);
    }
    EXPECT_TRUE(differs);
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
    // An empty or reversed range gives back its lower bound.
    EXPECT_EQ(a.range(5, 5), 5);
    EXPECT_EQ(a.range(5, 2), 5);
}

} // namespace
