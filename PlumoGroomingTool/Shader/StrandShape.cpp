#include "PlumoGroomingTool/Shader/StrandShape.h"

#include "PlumoGroomingTool/runtime/FurMeshCreator.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <cmath>

namespace PlumoGroomingTool {
namespace {

constexpr float kEpsilon = 1e-12f;
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

/// A unit vector perpendicular to the unit vector `n`, as close to `t` as possible.
glm::vec3 perpendicular(const glm::vec3& n, const glm::vec3& t) {
    const glm::vec3 projected = t - n * glm::dot(n, t);
    if (glm::dot(projected, projected) > kEpsilon) {
        return glm::normalize(projected);
    }
    const glm::vec3 axis = std::abs(n.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 1.0f);
    return glm::normalize(glm::cross(axis, n));
}

/// m × v, written out so that it stays inline in the per-vertex code.
[[gnu::always_inline]] inline glm::vec3 transform(const glm::mat3& m, const glm::vec3& v) {
    return m[0] * v.x + m[1] * v.y + m[2] * v.z;
}

/// a × b, column by column.
[[gnu::always_inline]] inline glm::mat3 multiply(const glm::mat3& a, const glm::mat3& b) {
    return {transform(a, b[0]), transform(a, b[1]), transform(a, b[2])};
}

} // namespace

FurPlacement FurPlacement::fromBindings(const engine::KernelBindings& bindings) {
    const float widthScale = bindings.getFloat(ShaderID::STRANDS_WIDTH_SCALE);
    return {bindings.getMatrix(ShaderID::LOCAL_TO_WORLD_MATRIX),
            glm::mat3(bindings.getMatrix(ShaderID::OBJECT_ROTATION_MATRIX)),
            bindings.getFloat(ShaderID::OBJECT_GLOBAL_SCALE) * bindings.getFloat(ShaderID::EXTRA_SCALE),
            widthScale > 0.0f ? widthScale : 1.0f};
}

StrandShape::StrandShape(const HairStrandStruct& strand, std::span<const MeshProperties> sourceMesh,
                         const FurPlacement& placement) {
    glm::vec3 position(0.0f);
    glm::vec3 normal(0.0f);
    glm::vec3 tangent(0.0f);
    for (int corner = 0; corner < 3; ++corner) {
        const float index = meshIndex(strand.triangles[corner]);
        if (!(index >= 0.0f && index < static_cast<float>(sourceMesh.size()))) {
            return;
        }
        const MeshProperties& vertex = sourceMesh[static_cast<std::size_t>(index)];
        const float weight = strand.barycentricCoordinates[corner];
        position += vertex.sourceVertex * weight;
        normal += vertex.sourceNormal * weight;
        tangent += glm::vec3(vertex.sourceTangent) * weight;
    }
    valid_ = true;
    normal = normalizeOr(normal, kUp);
    tangent = perpendicular(normal, tangent);
    const glm::mat3 surface(tangent, normal, glm::cross(tangent, normal));

    const glm::mat4& groom = strand.rootAndOrientationMatrix;
    const glm::mat3 orientation(groom);
    groomed_ = orientation != glm::mat3(0.0f);
    const glm::vec3 root = position + transform(surface, glm::vec3(groom[3]));
    const glm::mat4& toWorld = placement.localToWorld;
    root_ = glm::vec3(toWorld[0]) * root.x + glm::vec3(toWorld[1]) * root.y + glm::vec3(toWorld[2]) * root.z +
            glm::vec3(toWorld[3]);
    const glm::mat3 worldSurface = multiply(placement.rotation, surface);
    basis_ = groomed_ ? multiply(worldSurface, orientation) : worldSurface;
    surfaceNormal_ = worldSurface[1]; // a rotation keeps the normal unit length

    const glm::vec3 scale(strand.scaleMatrix[0][0], strand.scaleMatrix[1][1], strand.scaleMatrix[2][2]);
    scale_ = scale.x > 0.0f ? scale * placement.scale * glm::vec3(1.0f, 1.0f, placement.widthScale)
                            : glm::vec3(0.0f);
    if (groomed_) {
        const glm::vec3 side(strand.bend.x, 0.0f, strand.bend.z);
        if (glm::dot(side, side) > kEpsilon && std::abs(strand.bend.w) > 1e-6f) {
            bendSide_ = glm::normalize(side);
            bendAngle_ = strand.bend.w;
        }
        twistAngle_ = strand.twist.x;
    }
}

[[gnu::always_inline]] inline glm::vec3 StrandShape::pointAt(float t, const Turn& bend) const {
    const float length = FurMeshCreator::CARD_MESH_HEIGHT * scale_.y;
    glm::vec3 centre = kUp * (length * t);
    if (bendAngle_ != 0.0f) {
        // A circular arc of the strand's length whose direction turns by the bend angle from root to tip.
        const float radius = length / bendAngle_;
        centre = (kUp * bend.sin + bendSide_ * (1.0f - bend.cos)) * radius;
    }
    return root_ + transform(basis_, centre);
}

[[gnu::always_inline]] inline glm::mat3 StrandShape::basisAt(const Turn& bend, const Turn& twist) const {
    // The twist turns the card's x and z axes about the strand (y); the bend then turns y toward the bend
    // side s about r = y × s, taking s to s cos φ − y sin φ and leaving r in place.
    const glm::vec3 side = bendSide_;
    const glm::vec3 axis(side.z, 0.0f, -side.x);
    const auto bent = [&](const glm::vec3& flat) { // a vector of the xz plane, bent
        const float along = glm::dot(flat, side);
        return (side * bend.cos - kUp * bend.sin) * along + axis * glm::dot(flat, axis);
    };
    const glm::mat3 row(bent({twist.cos, 0.0f, -twist.sin}), kUp * bend.cos + side * bend.sin,
                        bent({twist.sin, 0.0f, twist.cos}));
    return multiply(basis_, row);
}

glm::vec3 StrandShape::point(float t) const {
    return pointAt(t, bendAngle_ != 0.0f ? Turn(bendAngle_ * t) : Turn());
}

glm::mat3 StrandShape::rowBasis(float t) const {
    if (bendAngle_ == 0.0f && twistAngle_ == 0.0f) {
        return basis_;
    }
    return basisAt(bendAngle_ != 0.0f ? Turn(bendAngle_ * t) : Turn(),
                   twistAngle_ != 0.0f ? Turn(twistAngle_ * t) : Turn());
}

void StrandShape::row(float t, glm::vec3& centre, glm::mat3& basis) const {
    // An angle of 0 turns by cos 1 and sin 0 exactly, so the turns of zero angles need no evaluation.
    const Turn bend = bendAngle_ != 0.0f ? Turn(bendAngle_ * t) : Turn();
    centre = pointAt(t, bend);
    basis = bendAngle_ == 0.0f && twistAngle_ == 0.0f
                ? basis_
                : basisAt(bend, twistAngle_ != 0.0f ? Turn(twistAngle_ * t) : Turn());
}

glm::vec3 StrandShape::pullTowardGuide(const glm::vec3& point, std::span<const glm::vec4> guidePoints,
                                       std::span<const float> attraction, int rows, int clump, int row,
                                       float t, float mask) {
    if (clump < 0 || row < 0 || row >= rows || static_cast<std::size_t>(row) >= attraction.size()) {
        return point;
    }
    const auto index =
        static_cast<std::size_t>(clump) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(row);
    if (index >= guidePoints.size()) {
        return point;
    }
    const glm::vec4& guide = guidePoints[index];
    const float weight =
        glm::clamp(attraction[static_cast<std::size_t>(row)] * mask, 0.0f, 1.0f) * t * guide.w;
    return glm::mix(point, glm::vec3(guide), weight);
}

} // namespace PlumoGroomingTool
