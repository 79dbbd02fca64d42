#pragma once

#include "engine/math/Geometry.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>

namespace engine {

struct MeshColliderData;

/// The world-space shape of a collider: its kind, the pose of its centre and its dimensions with the
/// object's scale applied. Colliders describe themselves with it; the physics world builds its bodies
/// and answers queries from it.
struct ColliderShape {
    enum class Kind { None, Sphere, Capsule, Box, Mesh };

    Kind kind = Kind::None;
    glm::vec3 position{0.0f};                     ///< world centre (mesh: the object's origin)
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};   ///< world rotation
    float radius = 0.0f;                          ///< sphere, capsule
    float height = 0.0f;                          ///< capsule: total height, caps included (>= 2 radius)
    int axis = 1;                                 ///< capsule: 0 = x, 1 = y, 2 = z in the rotated frame
    glm::vec3 halfExtents{0.0f};                  ///< box
    glm::vec3 scale{1.0f};                        ///< mesh: the object's lossy scale
    std::shared_ptr<const MeshColliderData> mesh; ///< mesh: its triangles in object space

    /// Same kind and dimensions (the pose may differ).
    bool sameGeometry(const ColliderShape& other) const;
    /// World axis-aligned bounds.
    Bounds bounds() const;
    /// The point of the shape nearest to `point` (the point itself inside a sphere, capsule or box; meshes
    /// are surfaces, so for them the nearest point on a triangle).
    glm::vec3 closestPoint(const glm::vec3& point) const;
    /// Object-to-world matrix of a mesh shape (pose and scale).
    glm::mat4 meshMatrix() const;
};

} // namespace engine
