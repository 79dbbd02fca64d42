#pragma once

#include "engine/math/Geometry.h"
#include "engine/physics/RaycastHit.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <limits>
#include <optional>
#include <vector>

namespace engine {

/// Whether a query sees trigger colliders.
enum class QueryTriggerInteraction {
    UseGlobal, ///< as `Physics::queriesHitTriggers` says
    Ignore,
    Collide,
};

/// The physics world of the running application: settings and scene queries. The world is made on first
/// use and starts afresh with every new application; its step runs once per fixed step, after every
/// `fixedUpdate`: placements are taken from the Transforms, the simulation advances by the fixed delta
/// time, dynamic bodies write their poses back, and trigger contacts are delivered.
class Physics {
public:
    /// Every layer.
    static constexpr std::uint32_t kAllLayers = 0xffffffffu;
    /// Rays are cut at this length.
    static constexpr float kMaxRayDistance = 1.0e4f;

    static glm::vec3 gravity();
    static void setGravity(const glm::vec3& gravity);
    /// Whether queries see triggers when they do not say (default false).
    static bool queriesHitTriggers();
    static void setQueriesHitTriggers(bool hit);

    /// The nearest hit of the ray within `maxDistance` on a collider whose layer is in `layerMask`.
    /// Queries see the current Transforms, also between physics steps.
    static std::optional<RaycastHit>
    raycast(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
            std::uint32_t layerMask = kAllLayers,
            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    /// Every collider the ray hits (the nearest hit on each), nearest first.
    static std::vector<RaycastHit>
    raycastAll(const Ray& ray, float maxDistance = std::numeric_limits<float>::infinity(),
               std::uint32_t layerMask = kAllLayers,
               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
};

} // namespace engine
