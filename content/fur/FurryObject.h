#pragma once

// A reproducible furry object: a sphere (optionally skinned to one bone) covered with groomed strands of one
// layer of default cards, optionally clumped by one level of guides. Used by plumo-bench and by the headless
// fur rendering test.

#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "PlumoGroomingTool/simulation/ColliderHelper.h"

#include <cstdint>
#include <glm/glm.hpp>

namespace content {

/// What the furry object is made of.
struct FurryObjectSettings {
    float radius = 0.5f;
    /// Strands of the one layer (each a default card of 10 vertices).
    int strands = 1000;
    /// Clump guides of the one clump level; 0 for no clumping.
    int clumps = 0;
    /// Skinned to one root bone (baked every frame) rather than a static mesh.
    bool skinned = false;
    /// Latitude rings and longitude segments of the sphere mesh.
    int rings = 24;
    int segments = 48;
    std::uint32_t seed = 1;
};

/// A sphere object at `position` drawn by a mesh renderer (or, skinned, by a skinned renderer whose root
/// bone is a child of the object), with a fur renderer of `scatterFur` that is not yet active: the caller
/// sets it up and calls `setActive(true)` on the returned renderer's object.
PlumoGroomingTool::FurRenderer& createFurryObject(const FurryObjectSettings& settings,
                                                  const glm::vec3& position = glm::vec3(0.0f));

/// Two sphere colliders beside a furry object at the origin, which the benchmarks' fur and hair collide with.
PlumoGroomingTool::ColliderHelper::SphereColliders::value_type createBenchmarkColliders();

} // namespace content
