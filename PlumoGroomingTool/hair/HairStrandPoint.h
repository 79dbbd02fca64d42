#pragma once

#include "PlumoGroomingTool/hair/HairStrandPointStruct.h"

#include <glm/glm.hpp>

namespace PlumoGroomingTool {

/// One point of a curve-hair strand as the asset stores it; copied one to one to and from its kernel record
/// `HairStrandPointStruct` (whose fields say what each value means).
struct HairStrandPoint {
    /// Barycentric weights on the source triangle (skinned) or the object-space position (unskinned).
    glm::vec3 barycentricCoordinate{0.0f};
    /// Source vertex indices of the triangle (skinned), else zero.
    glm::vec3 triangleIndices{0.0f};
    /// Rotation of the point's direction from the triangle's normal (skinned), else zero.
    glm::vec3 rotationDiffFromNormal{0.0f};
    /// Distance from the strand root (skinned), else 0.
    float distanceToRoot = 0.0f;
    /// Texture coordinate.
    glm::vec2 uv{0.0f};

    /// The kernel record with the same values.
    HairStrandPointStruct convertToStruct() const;
    /// The point with the values of `record`.
    static HairStrandPoint convertToSObject(const HairStrandPointStruct& record);

    /// Field by field.
    bool operator==(const HairStrandPoint&) const = default;
};

} // namespace PlumoGroomingTool
