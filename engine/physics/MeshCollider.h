#pragma once

#include "engine/physics/Collider.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

namespace engine {

class Mesh;

/// Triangles of a mesh collider in object space, shared read-only with the physics world.
struct MeshColliderData {
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices; ///< three per triangle
    std::vector<glm::vec2> uv0;         ///< empty, or one per position
    Bounds bounds;                      ///< of `positions`

    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
    /// UV0 at the barycentric `weights` of a triangle; (0, 0) without UV0.
    glm::vec2 textureCoord(int triangle, const glm::vec3& weights) const;
};

/// A triangle mesh, from a `Mesh` or from plain triangles. Ray hits on it carry the triangle index and the
/// UV0 texture coordinate at the hit. Without a rigidbody it is static scenery that bodies collide with.
/// Under a rigidbody it moves with the body and answers queries and trigger tests, but the body collides
/// through its other colliders only. A trigger mesh detects overlaps with the convex shapes (spheres,
/// capsules, boxes).
class MeshCollider final : public Collider {
public:
    MeshCollider();

    /// The mesh whose triangles (all sub-meshes) and UV0 the collider took; a new collider takes the mesh
    /// of its object's `MeshFilter`, if any.
    const std::shared_ptr<Mesh>& sharedMesh() const { return sharedMesh_; }
    /// Takes the mesh's triangles as they are now (assign again after changing the mesh); null empties the
    /// collider.
    void setSharedMesh(std::shared_ptr<Mesh> mesh);
    /// Replaces the triangles (indices three per triangle; UV0 empty or one per position) and forgets the
    /// shared mesh. Indices out of range make the collider empty, a UV0 count that does not match is
    /// dropped; both are reported.
    void setTriangles(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices,
                      std::vector<glm::vec2> uv0 = {});
    const std::shared_ptr<const MeshColliderData>& data() const { return data_; }
    int triangleCount() const { return data_->triangleCount(); }

    ColliderShape worldShape() const override;

private:
    void awake() override;
    void assign(std::vector<glm::vec3> positions, std::vector<std::uint32_t> indices,
                std::vector<glm::vec2> uv0);

    std::shared_ptr<Mesh> sharedMesh_;
    std::shared_ptr<const MeshColliderData> data_;
};

} // namespace engine
