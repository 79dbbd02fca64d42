#include "PlumoGroomingTool/authoring/Barycentric.h"

#include <cmath>

namespace PlumoGroomingTool {

Barycentric::Barycentric(const glm::vec3& aV1, const glm::vec3& aV2, const glm::vec3& aV3,
                         const glm::vec3& aP) {
    const glm::vec3 a = aV1 - aV3;
    const glm::vec3 b = aV2 - aV3;
    const glm::vec3 p = aP - aV3;
    const float aa = glm::dot(a, a);
    const float ab = glm::dot(a, b);
    const float bb = glm::dot(b, b);
    const float ap = glm::dot(a, p);
    const float bp = glm::dot(b, p);
    const float den = aa * bb - ab * ab;
    u = (bb * ap - ab * bp) / den;
    v = (aa * bp - ab * ap) / den;
    w = 1.0f - u - v;
    if (std::isnan(u) || std::isnan(v) || std::isnan(w)) {
        u = v = w = 0.5f;
    }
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
