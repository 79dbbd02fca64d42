/*
 * Builds a surface frame at a point on a mesh triangle, and converts between frame directions and
 * axis-angle rotations. The frame keeps the normal exact and bends the tangent to fit it, so its
 * columns are orthonormal. The two rotation functions are inverses for unit directions and share
 * the up vector as their zero rotation.
 */
#include "PlumoGroomingTool/Shader/HairSurfaceFrame.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

namespace PlumoGroomingTool {

namespace {

constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

glm::vec3 unitOr(const glm::vec3& v, const glm::vec3& fallback) {
    const float length = glm::length(v);
    return length > 1e-12f ? v / length : fallback;
}

} // namespace

HairSurfaceFrame HairSurfaceFrame::at(std::span<const MeshProperties> sourceMesh, const glm::vec3& corners,
                                      const glm::vec3& barycentric, const glm::mat4& localToWorld,
                                      const glm::mat3& normalMatrix) {
    HairSurfaceFrame result;
    glm::vec3 vertices[3];
    glm::vec3 normal(0.0f);
    for (int corner = 0; corner < 3; ++corner) {
        const float index = std::round(corners[corner]);
        // Written as a negated range test so that a NaN index is rejected too; the result then
        // keeps valid false.
        if (!(index >= 0.0f && index < static_cast<float>(sourceMesh.size()))) {
            return result;
        }
        const MeshProperties& vertex = sourceMesh[static_cast<std::size_t>(index)];
        vertices[corner] = vertex.sourceVertex;
        normal += vertex.sourceNormal * barycentric[corner];
    }
    const glm::vec3 n = unitOr(normalMatrix * normal, kUp);
    // The tangent runs along the triangle's first edge: it turns with the triangle and needs no texture
    // coordinates or tangents of the mesh.
    glm::vec3 t = glm::mat3(localToWorld) * (vertices[1] - vertices[0]);
    t -= n * glm::dot(n, t);
    // A collapsed edge, or one parallel to the normal, leaves no tangent, so an axis not close to
    // the normal replaces it. A normal of (0, 1, 0) gives (0, 0, -1).
    if (glm::length(t) <= 1e-9f) {
        t = glm::cross(n, std::abs(n.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 1.0f));
    }
    t = glm::normalize(t);
    const glm::vec3 position =
        vertices[0] * barycentric[0] + vertices[1] * barycentric[1] + vertices[2] * barycentric[2];
    result.position = glm::vec3(localToWorld * glm::vec4(position, 1.0f));
    result.frame = glm::mat3(t, n, glm::cross(t, n));
    result.valid = true;
    return result;
}

glm::vec3 HairSurfaceFrame::rotationFromNormal(const glm::vec3& direction) {
    const glm::vec3 axis = glm::cross(kUp, direction);
    const float sine = glm::length(axis);
    const float cosine = glm::dot(kUp, direction);
    // Parallel vectors have no cross product to use as an axis: the same direction needs no turn,
    // the opposite one a half turn about x.
    if (sine <= 1e-7f) {
        return cosine >= 0.0f ? glm::vec3(0.0f) : glm::vec3(glm::pi<float>(), 0.0f, 0.0f);
    }
    // Direction (1, 0, 0) gives axis (0, 0, -1), sine 1 and cosine 0, hence (0, 0, -π/2).
    return axis / sine * std::atan2(sine, cosine);
}

glm::vec3 HairSurfaceFrame::directionFromRotation(const glm::vec3& rotation) {
    const float angle = glm::length(rotation);
    if (angle <= 1e-9f) {
        return kUp;
    }
    const glm::vec3 k = rotation / angle;
    // Rodrigues' rotation of the up vector about k.
    return kUp * std::cos(angle) + glm::cross(k, kUp) * std::sin(angle) +
           k * (glm::dot(k, kUp) * (1.0f - std::cos(angle)));
}

} // namespace PlumoGroomingTool
