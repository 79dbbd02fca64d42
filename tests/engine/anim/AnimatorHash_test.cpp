#include "engine/anim/AnimatorHash.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string_view>

namespace engine {
namespace {

// Fixed numbers: saved or shipped data may hold these identifiers, so they must never change.
static_assert(animatorHash("Walking") == -362053032);

TEST(AnimatorHash, IsTheSameFixedNumberEverywhere) {
    const struct {
        std::string_view name;
        std::int32_t expected;
    } cases[] = {
        {"", -2128831035},          {"Walking", -362053032},  {"Drop", 277161132},
        {"PickUp", -2061530939},    {"Animate", -1081173936}, {"Shake", 1665606805},
        {"WiggleIdle", -270184958}, {"In", 1088997566},       {"Transition", -425926142},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(animatorHash(c.name), c.expected) << c.name;
    }
    EXPECT_NE(animatorHash("walking"), animatorHash("Walking"));
}

} // namespace
} // namespace engine
