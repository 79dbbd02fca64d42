#pragma once

#include "engine/render/Mesh.h"

#include <glm/glm.hpp>
#include <memory>

namespace engine {

/// Simple meshes built in code, with normals, tangents and UV set 0 (front faces wind clockwise seen
/// from the side their normal points to).
class MeshPrimitives {
public:
    /// A UV sphere around the origin: u goes round the equator, v from the bottom pole (0) to the top (1).
    static std::shared_ptr<Mesh> sphere(float radius = 0.5f, int segments = 32, int rings = 16);
    /// An axis-aligned box around the origin, each face mapped to the whole UV square.
    static std::shared_ptr<Mesh> box(const glm::vec3& size = glm::vec3(1.0f));
    /// A plane facing +y around the origin.
    static std::shared_ptr<Mesh> plane(float width = 1.0f, float depth = 1.0f);
};

} // namespace engine
