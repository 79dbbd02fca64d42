/*
 * Finds nearest points by projecting onto edges and testing which corner, edge or face region the
 * point falls in. The triangle case falls back to the segment case when it has no usable plane.
 */
#include "PlumoGroomingTool/Shader/ClosestPoint.h"

#include <algorithm>
#include <iterator>

namespace PlumoGroomingTool {

glm::vec3 ClosestPoint::onSegment(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    // A segment of zero length yields a instead of a division by zero.
    const float t = lengthSquared > 0.0f ? std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

glm::vec3 ClosestPoint::onTriangle(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b,
                                   const glm::vec3& c) {
    const glm::vec3 ab = b - a;
    const glm::vec3 ac = c - a;
    // Without area the region tests below would end in a division by zero.
    if (glm::length(glm::cross(ab, ac)) <= 1e-12f) {
        const glm::vec3 candidates[] = {onSegment(p, a, b), onSegment(p, b, c), onSegment(p, c, a)};
        return *std::min_element(
            std::begin(candidates), std::end(candidates),
            [&p](const auto& x, const auto& y) { return glm::distance(p, x) < glm::distance(p, y); });
    }
    const glm::vec3 ap = p - a;
    const float d1 = glm::dot(ab, ap);
    const float d2 = glm::dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) {
        return a;
    }
    const glm::vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp);
    const float d4 = glm::dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) {
        return b;
    }
    // vc, vb and va are unnormalised weights of c, b and a; one that is not positive puts the
    // point on or beyond the opposite edge. For a = (0,0,0), b = (1,0,0), c = (0,1,0) and p =
    // (0.5,-1,0), vc is -1 and the result is (0.5,0,0).
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        return a + ab * (d1 / (d1 - d3));
    }
    const glm::vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp);
    const float d6 = glm::dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) {
        return c;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        return a + ac * (d2 / (d2 - d6));
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f) {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    // Only the face region is left here, so the weights are scaled to sum to 1.
    const float denominator = 1.0f / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

} // namespace PlumoGroomingTool
