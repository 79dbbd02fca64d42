#pragma once

#include <glm/glm.hpp>

namespace PlumoGroomingTool {

/// Nearest points on simple shapes, for the collision kernels.
struct ClosestPoint {
    /// The point of segment [a, b] nearest to `p`.
    static glm::vec3 onSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b);
    /// The point of triangle abc nearest to `p`, by the triangle's Voronoi regions; a degenerate triangle
    /// counts as its edges.
    static glm::vec3 onTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b,
                                const glm::vec3& c);
};

} // namespace PlumoGroomingTool
