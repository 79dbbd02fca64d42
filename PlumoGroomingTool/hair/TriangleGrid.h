#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <span>
#include <vector>

namespace PlumoGroomingTool {

/// A uniform grid of triangles for nearest-triangle queries: the curve binding looks up the triangle under
/// every strand root, and a grid keeps that near constant time per root instead of a pass over the mesh.
/// Queries give exactly what a pass over all triangles in order gives: the nearest triangle, the lowest
/// index among equally near ones; triangles with a non-finite corner are never found.
class TriangleGrid {
public:
    /// The nearest point of a triangle.
    struct Hit {
        /// The triangle's index (its corners are 3 × index … 3 × index + 2).
        std::size_t triangle = 0;
        /// The point of the triangle nearest to the query.
        glm::vec3 point{0.0f};
        /// The squared distance from the query to `point`.
        float distanceSquared = 0.0f;
    };

    /// Files the triangles whose corners are `corners` (three per triangle, in order).
    explicit TriangleGrid(std::vector<glm::vec3> corners);

    /// The triangle nearest to `p`; none when there is no triangle.
    std::optional<Hit> nearest(const glm::vec3& p) const;

private:
    glm::ivec3 cellOf(const glm::vec3& p) const;
    std::size_t indexOf(const glm::ivec3& cell) const;

    std::vector<glm::vec3> corners_;
    glm::vec3 origin_{0.0f};
    float cellSize_ = 1.0f;
    glm::ivec3 dims_{1};
    /// Cell c holds the triangles entries_[starts_[c]] … entries_[starts_[c + 1] − 1], ascending.
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> entries_;
};

} // namespace PlumoGroomingTool
