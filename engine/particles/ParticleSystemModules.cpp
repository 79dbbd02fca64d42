/*
 * Evaluates a number or colour between two bounds; equal bounds leave the generator untouched.
 */
#include "engine/particles/ParticleSystemModules.h"

#include "engine/core/Random.h"

namespace engine {

float MinMaxFloat::evaluate(RandomGenerator& random) const {
    return min == max ? min : random.range(min, max);
}

glm::vec4 MinMaxColor::evaluate(RandomGenerator& random) const {
    // One draw blends all four channels, so red to blue gives no green.
    return min == max ? min : glm::mix(min, max, random.value());
}

} // namespace engine
