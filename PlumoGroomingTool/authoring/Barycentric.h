#pragma once

#include "PlumoGroomingTool/authoring/PointOnMesh.h"

#include <glm/glm.hpp>
#include <vector>

namespace PlumoGroomingTool {

/// Barycentric coordinates of a point in a triangle: the weights of its first, second and third vertex.
class Barycentric {
public:
    /// The coordinates of `aP` in (`aV1`, `aV2`, `aV3`), taken onto the triangle (no weight below 0, sum 1);
    /// all three 0.5 for a degenerate triangle (its sides in a line or of no length).
    Barycentric(const glm::vec3& aV1, const glm::vec3& aV2, const glm::vec3& aV3, const glm::vec3& aP);

    /// Weight of the first vertex.
    float u = 0.0f;
    /// Weight of the second vertex.
    float v = 0.0f;
    /// Weight of the third vertex.
    float w = 0.0f;
    /// The point the coordinates were made for.
    PointOnMesh pointOnMesh;

    /// The weighted UV of the point's three vertices (`triangleIndex1` … `triangleIndex3` of `pointOnMesh`
    /// into `uvs`); zero for an index outside `uvs`.
    glm::vec2 interpolatedUv(const std::vector<glm::vec2>& uvs) const;
    /// `v1` × u + `v2` × v + `v3` × w.
    glm::vec2 interpolate(const glm::vec2& v1, const glm::vec2& v2, const glm::vec2& v3) const;
    /// `v1` × x + `v2` × y + `v3` × z of `barycentricCoordinate`.
    static glm::vec3 interpolateV3(const glm::vec3& v1, const glm::vec3& v2, const glm::vec3& v3,
                                   const glm::vec3& barycentricCoordinate);
};

} // namespace PlumoGroomingTool
