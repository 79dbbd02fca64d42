/*
 * Answers geometric questions about a world-space shape: whether two shapes have equal dimensions,
 * which box encloses one, and which of its points is nearest to a given point. bounds and
 * closestPoint switch on `kind`; a None shape has bounds of zero size and returns the query point
 * itself.
 */
#include "engine/physics/ColliderShape.h"

#include "engine/math/Geometry.h"
#include "engine/physics/MeshCollider.h"

#include <glm/gtc/matrix_transform.hpp>
#include <limits>

namespace engine {
namespace {

glm::vec3 unitAxis(int axis) {
    glm::vec3 v(0.0f);
    v[axis] = 1.0f;
    return v;
}

glm::vec3 closestInSphere(const glm::vec3& p, const glm::vec3& center, float radius) {
    const glm::vec3 d = p - center;
    const float len = glm::length(d);
    // The test also keeps a point at the centre, where len is 0, away from the division. With len
    // 4 and radius 1, d is scaled by 0.25.
    return len <= radius ? p : center + d * (radius / len);
}

} // namespace

bool ColliderShape::sameGeometry(const ColliderShape& o) const {
    // Meshes compare by pointer, not content. MeshCollider makes a new data object for each
    // assignment, so new triangles count as new geometry.
    return kind == o.kind && radius == o.radius && height == o.height && axis == o.axis &&
           halfExtents == o.halfExtents && scale == o.scale && mesh == o.mesh;
}

glm::mat4 ColliderShape::meshMatrix() const {
    return glm::scale(glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation), scale);
}

Bounds ColliderShape::bounds() const {
    switch (kind) {
    case Kind::Sphere:
        return Bounds(position, glm::vec3(2.0f * radius));
    case Kind::Capsule: {
        // Half the distance between the cap centres, projected on the world axes, plus the radius.
        // An upright capsule of height 2 and radius 0.5 gives (0.5, 1, 0.5).
        const glm::vec3 extent = glm::abs(rotation * unitAxis(axis)) * (0.5f * height - radius) + radius;
        return Bounds(position, 2.0f * extent);
    }
    case Kind::Box: {
        const glm::mat3 r = glm::mat3_cast(rotation);
        // Absolute columns add up the reach of all three box axes: half extents of 0.5 turned 45
        // degrees about z reach 0.707 along x and y.
        const glm::mat3 absR(glm::abs(r[0]), glm::abs(r[1]), glm::abs(r[2]));
        return Bounds(position, 2.0f * (absR * halfExtents));
    }
    case Kind::Mesh:
        return mesh->bounds.transformed(meshMatrix());
    case Kind::None:
        break;
    }
    return Bounds(position, glm::vec3(0.0f));
}

glm::vec3 ColliderShape::closestPoint(const glm::vec3& point) const {
    switch (kind) {
    case Kind::Sphere:
        return closestInSphere(point, position, radius);
    case Kind::Capsule: {
        const glm::vec3 half = rotation * unitAxis(axis) * (0.5f * height - radius);
        return closestInSphere(point, closestPointOnSegment(point, position - half, position + half), radius);
    }
    case Kind::Box: {
        const glm::vec3 local =
            glm::clamp(glm::inverse(rotation) * (point - position), -halfExtents, halfExtents);
        return position + rotation * local;
    }
    case Kind::Mesh: {
        const glm::mat4 m = meshMatrix();
        glm::vec3 best = point;
        float bestDistance = std::numeric_limits<float>::infinity();
        for (int t = 0; t < mesh->triangleCount(); ++t) {
            const auto corner = [&](int k) {
                return glm::vec3(m * glm::vec4(mesh->positions[mesh->indices[3 * t + k]], 1.0f));
            };
            const glm::vec3 q = closestPointOnTriangle(point, corner(0), corner(1), corner(2));
            if (const float d = glm::distance(q, point); d < bestDistance) {
                bestDistance = d;
                best = q;
            }
        }
        return best;
    }
    case Kind::None:
        break;
    }
    return point;
}

} // namespace engine
