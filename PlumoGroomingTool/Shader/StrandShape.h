#pragma once

#include "PlumoGroomingTool/runtime/HairStrandStruct.h"
#include "PlumoGroomingTool/runtime/MeshProperties.h"

#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <span>

namespace engine {
class KernelBindings;
}

namespace PlumoGroomingTool {

/// The placement values every strand and clump kernel of "ProceduralFurSetup" reads: the fur object's
/// "localToWorldMatrix" and "objectRotationMatrix", the uniform strand scale "objectGlobalScale" ×
/// "extraScale" and the card width scale "strandsWidthScale" (0 or unset: 1).
struct FurPlacement {
    /// "localToWorldMatrix".
    glm::mat4 localToWorld{1.0f};
    /// "objectRotationMatrix".
    glm::mat3 rotation{1.0f};
    /// "objectGlobalScale" × "extraScale".
    float scale = 1.0f;
    /// "strandsWidthScale", 1 when it is 0 or less.
    float widthScale = 1.0f;

    /// The three values of a dispatch.
    static FurPlacement fromBindings(const engine::KernelBindings& bindings);
};

/// The shape of one strand (or clump guide) in world space, from its record and the baked source mesh.
///
/// Strand space is the card's own space: x the card's normal, y along the strand (root at 0), z across the
/// card. The record's fields mean:
/// - `triangles`, `barycentricCoordinates`: the root on the baked source mesh, whose interpolated normal,
///   tangent and their cross product (n, t, t × n) are the surface frame the strand stands in: y along n.
/// - `rootAndOrientationMatrix`: its 3 × 3 part turns strand space inside the surface frame (the groomed
///   direction and card orientation), its translation moves the root within the surface frame. A matrix
///   whose 3 × 3 part is zero means "not groomed yet": the strand stands along the surface normal and its
///   bend and twist are not applied.
/// - `scaleMatrix`: scales the card per strand-space axis (y the length, z the width). An x scale of 0 or
///   less marks an erased strand, which collapses onto its root and draws nothing.
/// - `bend`: xz the direction (in strand space) the strand curls toward, w the angle in radians between the
///   root and tip directions; the strand follows a circular arc of its full length.
/// - `twist`: x the angle in radians the card turns about the strand from root to tip.
class StrandShape {
public:
    /// The shape of `strand` over `sourceMesh` (object-space records), placed by `placement`. A root
    /// triangle outside the mesh gives a strand that is not `valid()`.
    StrandShape(const HairStrandStruct& strand, std::span<const MeshProperties> sourceMesh,
                const FurPlacement& placement);

    /// False when the root triangle lies outside the source mesh.
    bool valid() const { return valid_; }
    /// False for an erased strand (x scale 0 or less).
    bool visible() const { return scale_.x > 0.0f; }
    /// World position of the strand's centre line at height fraction `t` (0 root, 1 tip).
    glm::vec3 point(float t) const;
    /// From strand space to world directions for the card row at height fraction `t` (bend and twist
    /// applied, not normalised: it carries the groomed orientation's own scale).
    glm::mat3 rowBasis(float t) const;
    /// `point(t)` and `rowBasis(t)` together, sharing their work.
    void row(float t, glm::vec3& centre, glm::mat3& basis) const;
    /// World offset of a card vertex at card-space `x` and `z` from the centre line, in the row `basis`.
    glm::vec3 cardOffset(const glm::mat3& basis, float x, float z) const {
        return basis[0] * (x * scale_.x) + basis[2] * (z * scale_.z);
    }
    /// The surface normal at the root, world space, unit length.
    const glm::vec3& surfaceNormal() const { return surfaceNormal_; }

    /// The source-mesh vertex index that a record's `triangles` component names: rounded half away from
    /// zero (without the library call: below 2^23 a float's fraction is exact, at and above it every float
    /// is whole). Outside [0, vertex count) it names none.
    [[gnu::always_inline]] static float meshIndex(float corner) {
        if (!(std::abs(corner) < 8388608.0f)) {
            return corner;
        }
        const float whole = static_cast<float>(static_cast<std::int32_t>(corner));
        return std::abs(corner - whole) >= 0.5f ? whole + std::copysign(1.0f, corner) : whole;
    }

    /// `v` scaled to unit length, or `fallback` when it has (almost) none.
    static glm::vec3 normalizeOr(const glm::vec3& v, const glm::vec3& fallback) {
        const float lengthSquared = glm::dot(v, v);
        return lengthSquared > 1e-12f ? v / std::sqrt(lengthSquared) : fallback;
    }

    /// `point` (of card row `row` at height fraction `t`) pulled toward the same row of clump `clump`'s guide
    /// points (`rows` points per clump, w = 1 for a guide that pulls, 0 for an erased one) by the row's
    /// attraction sample × `mask` × `t`: the root stays on its triangle and the pull grows toward the tip.
    /// A clump or row outside the buffers leaves the point where it is.
    static glm::vec3 pullTowardGuide(const glm::vec3& point, std::span<const glm::vec4> guidePoints,
                                     std::span<const float> attraction, int rows, int clump, int row, float t,
                                     float mask);

private:
    friend class StrandRowLanes; // builds shapes in SIMD lanes
    StrandShape() = default;

    /// The cosine and sine of an angle (of none by default).
    struct Turn {
        Turn() = default;
        explicit Turn(float angle) : cos(std::cos(angle)), sin(std::sin(angle)) {}
        float cos = 1.0f;
        float sin = 0.0f;
    };
    glm::vec3 pointAt(float t, const Turn& bend) const;
    glm::mat3 basisAt(const Turn& bend, const Turn& twist) const;

    bool valid_ = false;
    bool groomed_ = false;
    glm::vec3 scale_{0.0f}; ///< strand-space scale, times the placement scale; zero when erased
    glm::vec3 root_{0.0f};
    glm::mat3 basis_{1.0f}; ///< strand space → world directions at the root
    glm::vec3 surfaceNormal_{0.0f, 1.0f, 0.0f};
    glm::vec3 bendSide_{1.0f, 0.0f, 0.0f}; ///< unit strand-space direction the strand curls toward
    float bendAngle_ = 0.0f;
    float twistAngle_ = 0.0f;
};

} // namespace PlumoGroomingTool
