#include "PlumoGroomingTool/Shader/StrandShape.h"

#include "PlumoGroomingTool/runtime/FurMeshCreator.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

namespace PlumoGroomingTool {
namespace {

constexpr float kEpsilon = 1e-12f;
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};

/// `v` scaled to unit length, or `fallback` when it has none.
glm::vec3 normalizeOr(const glm::vec3& v, const glm::vec3& fallback) {
    const float lengthSquared = glm::dot(v, v);
    return lengthSquared > kEpsilon ? v / std::sqrt(lengthSquared) : fallback;
}

/// A unit vector perpendicular to the unit vector `n`, as close to `t` as possible.
glm::vec3 perpendicular(const glm::vec3& n, const glm::vec3& t) {
    const glm::vec3 projected = t - n * glm::dot(n, t);
    if (glm::dot(projected, projected) > kEpsilon) {
        return glm::normalize(projected);
    }
    const glm::vec3 axis = std::abs(n.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 1.0f);
    return glm::normalize(glm::cross(axis, n));
}

} // namespace

FurPlacement FurPlacement::fromBindings(const engine::KernelBindings& bindings) {
    return {bindings.getMatrix(ShaderID::LOCAL_TO_WORLD_MATRIX),
            glm::mat3(bindings.getMatrix(ShaderID::OBJECT_ROTATION_MATRIX)),
            bindings.getFloat(ShaderID::OBJECT_GLOBAL_SCALE) * bindings.getFloat(ShaderID::EXTRA_SCALE)};
}

StrandShape::StrandShape(const HairStrandStruct& strand, std::span<const MeshProperties> sourceMesh,
                         const FurPlacement& placement) {
    glm::vec3 position(0.0f);
    glm::vec3 normal(0.0f);
    glm::vec3 tangent(0.0f);
    for (int corner = 0; corner < 3; ++corner) {
        const float index = std::round(strand.triangles[corner]);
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
    glm::mat3 orientation(groom);
    groomed_ = orientation != glm::mat3(0.0f);
    if (!groomed_) {
        orientation = glm::mat3(1.0f);
    }
    root_ = glm::vec3(placement.localToWorld * glm::vec4(position + surface * glm::vec3(groom[3]), 1.0f));
    basis_ = placement.rotation * surface * orientation;
    surfaceNormal_ = normalizeOr(placement.rotation * normal, kUp);

    const glm::vec3 scale(strand.scaleMatrix[0][0], strand.scaleMatrix[1][1], strand.scaleMatrix[2][2]);
    scale_ = scale.x > 0.0f ? scale * placement.scale : glm::vec3(0.0f);
    if (groomed_) {
        const glm::vec3 side(strand.bend.x, 0.0f, strand.bend.z);
        if (glm::dot(side, side) > kEpsilon) {
            bendSide_ = glm::normalize(side);
            bendAngle_ = strand.bend.w;
        }
        twistAngle_ = strand.twist.x;
    }
}

glm::vec3 StrandShape::point(float t) const {
    const float length = FurMeshCreator::CARD_MESH_HEIGHT * scale_.y;
    const float angle = bendAngle_ * t;
    glm::vec3 centre = kUp * (length * t);
    if (std::abs(bendAngle_) > 1e-6f) {
        // A circular arc of the strand's length whose direction turns by the bend angle from root to tip.
        const float radius = length / bendAngle_;
        centre = (kUp * std::sin(angle) + bendSide_ * (1.0f - std::cos(angle))) * radius;
    }
    return root_ + basis_ * centre;
}

glm::mat3 StrandShape::rowBasis(float t) const {
    glm::mat3 row = basis_;
    if (bendAngle_ != 0.0f) {
        const glm::vec3 axis(bendSide_.z, 0.0f, -bendSide_.x); // up × side: turns up toward the side
        row = row * glm::mat3_cast(glm::angleAxis(bendAngle_ * t, axis));
    }
    if (twistAngle_ != 0.0f) {
        row = row * glm::mat3_cast(glm::angleAxis(twistAngle_ * t, kUp));
    }
    return row;
}

glm::vec3 StrandShape::cardOffset(const glm::mat3& basis, float x, float z) const {
    return basis * glm::vec3(x * scale_.x, 0.0f, z * scale_.z);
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
