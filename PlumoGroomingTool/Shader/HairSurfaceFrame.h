#pragma once

#include "PlumoGroomingTool/runtime/MeshProperties.h"

#include <glm/glm.hpp>
#include <span>

namespace PlumoGroomingTool {

/// Where a bound curve-hair strand stands on its source triangle: the world position of its root and the
/// triangle's surface frame there (columns: the first edge's direction made perpendicular to the normal, the
/// interpolated normal, their cross product). Shared by the kernel
/// that binds the curves and the kernel that places them every frame, so both read a point the same way.
struct HairSurfaceFrame {
    /// World position of the root.
    glm::vec3 position{0.0f};
    /// World surface frame: tangent, normal, cross(tangent, normal).
    glm::mat3 frame{1.0f};
    /// False when a corner lies outside the baked mesh.
    bool valid = false;

    /// The frame at `barycentric` of the triangle `corners` (vertex indices as floats) of `sourceMesh`
    /// (object-space records). Positions and the edge go through `localToWorld`, normals through
    /// `normalMatrix`.
    static HairSurfaceFrame at(std::span<const MeshProperties> sourceMesh, const glm::vec3& corners,
                               const glm::vec3& barycentric, const glm::mat4& localToWorld,
                               const glm::mat3& normalMatrix);

    /// The rotation (axis × angle, radians, in frame coordinates) that turns the frame's normal (0, 1, 0)
    /// into the unit frame-space direction `direction`.
    static glm::vec3 rotationFromNormal(const glm::vec3& direction);
    /// The unit frame-space direction the rotation `rotation` turns the normal (0, 1, 0) into.
    static glm::vec3 directionFromRotation(const glm::vec3& rotation);
};

} // namespace PlumoGroomingTool
