#pragma once

#include <array>
#include <glm/glm.hpp>
#include <optional>

namespace engine {

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f}; ///< unit length

    Ray() = default;
    Ray(const glm::vec3& o, const glm::vec3& d);
    glm::vec3 getPoint(float distance) const { return origin + direction * distance; }
};

/// Plane through the points p with dot(normal, p) + distance = 0.
struct Plane {
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;

    Plane() = default;
    Plane(const glm::vec3& n, float d) : normal(n), distance(d) {}
    Plane(const glm::vec3& n, const glm::vec3& point);
    float getDistanceToPoint(const glm::vec3& p) const { return glm::dot(normal, p) + distance; }
    bool getSide(const glm::vec3& p) const { return getDistanceToPoint(p) > 0.0f; }
    /// Distance along the ray to the plane, when the ray meets it in front of its origin.
    std::optional<float> raycast(const Ray& ray) const;
};

/// Axis-aligned box.
struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};

    Bounds() = default;
    Bounds(const glm::vec3& c, const glm::vec3& size) : center(c), extents(size * 0.5f) {}
    static Bounds fromMinMax(const glm::vec3& min, const glm::vec3& max);

    glm::vec3 size() const { return extents * 2.0f; }
    glm::vec3 min() const { return center - extents; }
    glm::vec3 max() const { return center + extents; }
    void encapsulate(const glm::vec3& p);
    void encapsulate(const Bounds& b);
    void expand(float amount) { extents += glm::vec3(amount * 0.5f); }
    bool contains(const glm::vec3& p) const;
    bool intersects(const Bounds& b) const;
    /// Distance along the ray to the box (0 when the origin is inside).
    std::optional<float> intersectRay(const Ray& ray) const;
    /// Bounds of this box transformed by a matrix.
    Bounds transformed(const glm::mat4& m) const;
};

/// Six planes of a view frustum, normals pointing inward: left, right, bottom, top, near, far.
using FrustumPlanes = std::array<Plane, 6>;

/// Planes of the frustum of a view-projection matrix whose clip space has -w <= x, y, z <= w.
FrustumPlanes calculateFrustumPlanes(const glm::mat4& viewProjection);
/// The point of segment [a, b] nearest to `p`.
glm::vec3 closestPointOnSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b);
/// The point of triangle abc nearest to `p`, by the triangle's Voronoi regions; a degenerate triangle counts
/// as its edges.
glm::vec3 closestPointOnTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b,
                                 const glm::vec3& c);

/// True when the box is at least partly inside all six planes.
bool testPlanesAABB(const FrustumPlanes& planes, const Bounds& bounds);

} // namespace engine
