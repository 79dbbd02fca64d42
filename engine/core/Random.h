#pragma once

#include <array>
#include <cstdint>
#include <glm/glm.hpp>

namespace engine {

/// A small, fast generator (xoshiro128**) whose sequence is the same on every platform for a seed.
class RandomGenerator {
public:
    explicit RandomGenerator(uint32_t seed = 0x2545F491u) { seed_(seed); }
    void seed(uint32_t value) { seed_(value); }

    uint32_t next();
    /// Integer in [min, max); min when max <= min.
    int range(int min, int max);
    /// Float in [min, max].
    float range(float min, float max);
    /// Float in [0, 1].
    float value();
    glm::vec3 insideUnitSphere();
    glm::vec3 onUnitSphere();
    glm::vec2 insideUnitCircle();

    using State = std::array<uint32_t, 4>;
    State state() const { return s_; }
    void setState(const State& s) { s_ = s; }

private:
    void seed_(uint32_t value);
    State s_{};
};

/// The engine's shared generator, seeded by the application (`--seed`).
class Random {
public:
    static void initState(uint32_t seed) { generator().seed(seed); }
    static int range(int min, int max) { return generator().range(min, max); }
    static float range(float min, float max) { return generator().range(min, max); }
    static float value() { return generator().value(); }
    static glm::vec3 insideUnitSphere() { return generator().insideUnitSphere(); }
    static glm::vec3 onUnitSphere() { return generator().onUnitSphere(); }
    static glm::vec2 insideUnitCircle() { return generator().insideUnitCircle(); }
    static RandomGenerator& generator();
};

} // namespace engine
