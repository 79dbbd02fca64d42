/*
 * Turns a point near a triangle into three vertex weights and uses such weights to blend vertex
 * data. The constructor does the solving, and the two blending methods that are not static only
 * read the stored weights, so an instance can be used for many attributes.
 */
#include "PlumoGroomingTool/authoring/Barycentric.h"

#include <algorithm>
#include <cmath>

namespace PlumoGroomingTool {

Barycentric::Barycentric(const glm::vec3& aV1, const glm::vec3& aV2, const glm::vec3& aV3,
                         const glm::vec3& aP) {
    // In double precision: on a thin triangle the float terms cancel and the weights run far off it.
    const glm::dvec3 a = glm::dvec3(aV1) - glm::dvec3(aV3);
    const glm::dvec3 b = glm::dvec3(aV2) - glm::dvec3(aV3);
    const glm::dvec3 p = glm::dvec3(aP) - glm::dvec3(aV3);
    const double aa = glm::dot(a, a);
    const double ab = glm::dot(a, b);
    const double bb = glm::dot(b, b);
    const double den = aa * bb - ab * ab;
    // The limit is relative to the side lengths, so tiny but well shaped triangles pass. The
    // negated test also catches sides of zero length, where 0 > 0 is false, and NaN.
    if (!(den > 1e-13 * aa * bb)) {
        u = v = w = 0.5f;
        return;
    }
    // Weights below zero are cut off, so the point is taken onto the triangle.
    const double du = std::max((bb * glm::dot(a, p) - ab * glm::dot(b, p)) / den, 0.0);
    const double dv = std::max((aa * glm::dot(b, p) - ab * glm::dot(a, p)) / den, 0.0);
    const double dw = std::max(1.0 - du - dv, 0.0);
    // The sum is at least 1, so the divisions are defined. Raw weights −0.3, 1.2 and 0.1 become 0,
    // 1.2 and 0, and dividing by 1.2 gives 0, 1 and 0, the second vertex.
    const double sum = du + dv + dw;
    u = static_cast<float>(du / sum);
    v = static_cast<float>(dv / sum);
    w = static_cast<float>(dw / sum);
}

glm::vec2 Barycentric::interpolatedUv(const std::vector<glm::vec2>& uvs) const {
    const auto uvAt = [&uvs](std::int32_t index) {
        return index >= 0 && static_cast<std::size_t>(index) < uvs.size()
                   ? uvs[static_cast<std::size_t>(index)]
                   : glm::vec2(0.0f);
    };
    return interpolate(uvAt(pointOnMesh.triangleIndex1), uvAt(pointOnMesh.triangleIndex2),
                       uvAt(pointOnMesh.triangleIndex3));
}

glm::vec2 Barycentric::interpolate(const glm::vec2& v1, const glm::vec2& v2, const glm::vec2& v3) const {
    return v1 * u + v2 * v + v3 * w;
}

glm::vec3 Barycentric::interpolateV3(const glm::vec3& v1, const glm::vec3& v2, const glm::vec3& v3,
                                     const glm::vec3& c) {
    return v1 * c.x + v2 * c.y + v3 * c.z;
}

} // namespace PlumoGroomingTool
