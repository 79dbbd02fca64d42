#pragma once

#include <cstdint>
#include <glm/glm.hpp>

namespace PlumoGroomingTool {

/// A point on a source-mesh triangle, in the mesh's own space.
struct PointOnMesh {
    /// The point.
    glm::vec3 pos{0.0f};
    ///@{
    /// The triangle's three vertex indices, in the order of the mesh's index list.
    std::int32_t triangleIndex1 = 0;
    /// Second vertex index of the triangle.
    std::int32_t triangleIndex2 = 0;
    /// Third vertex index of the triangle.
    std::int32_t triangleIndex3 = 0;
    ///@}
    ///@{
    /// Positions of those three vertices.
    glm::vec3 vertex1{0.0f};
    /// Position of the second vertex.
    glm::vec3 vertex2{0.0f};
    /// Position of the third vertex.
    glm::vec3 vertex3{0.0f};
    ///@}
};

} // namespace PlumoGroomingTool
