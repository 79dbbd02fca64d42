/*
 * Produces repeatable pseudo-random numbers from four words of state. Each draw goes through
 * `next`, and the float, integer and geometric helpers reshape its 32 bits, so every helper call
 * advances the same sequence.
 */
#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

uint32_t rotl(uint32_t x, int k) {
    // `k` must be 1 to 31, since shifting by 32 is undefined.
    return (x << k) | (x >> (32 - k));
}

uint32_t splitmix(uint32_t& x) {
    uint32_t z = (x += 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
}

} // namespace

void RandomGenerator::seed_(uint32_t value) {
    for (auto& word : s_) {
        word = splitmix(value);
    }
    // An all-zero state would produce zeros forever.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0) {
        s_[0] = 1;
    }
}

uint32_t RandomGenerator::next() {
    const uint32_t result = rotl(s_[1] * 5, 7) * 9;
    const uint32_t t = s_[1] << 9;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 11);
    return result;
}

int RandomGenerator::range(int min, int max) {
    if (max <= min) {
        return min;
    }
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Scales by the high half of a 64-bit product: for range(0, 10), a draw of 0x80000000 gives 5.
    return static_cast<int>(min + static_cast<int64_t>((static_cast<uint64_t>(next()) * span) >> 32));
}

float RandomGenerator::value() {
    // 24 bits fit a float exactly, so both 0 and 1 can occur.
    return static_cast<float>(next() >> 8) / static_cast<float>(0xFFFFFF);
}

float RandomGenerator::range(float min, float max) {
    return min + (max - min) * value();
}

glm::vec3 RandomGenerator::insideUnitSphere() {
    // Volume grows with the cube of the radius: 0.125 maps to 0.5.
    return onUnitSphere() * std::cbrt(value());
}

glm::vec3 RandomGenerator::onUnitSphere() {
    const float z = range(-1.0f, 1.0f);
    const float a = range(0.0f, 6.28318530718f);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

glm::vec2 RandomGenerator::insideUnitCircle() {
    const float a = range(0.0f, 6.28318530718f);
    // The square root keeps density even over the area.
    const float r = std::sqrt(value());
    return {r * std::cos(a), r * std::sin(a)};
}

RandomGenerator& Random::generator() {
    static RandomGenerator g;
    return g;
}

} // namespace engine
