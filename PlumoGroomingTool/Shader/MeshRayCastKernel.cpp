/*
 * Tests one triangle per thread against a single ray and appends a record for each hit. The tests
 * run from cheap to costly and leave at the first miss, so attributes are blended only for real
 * hits. Threads share just the append buffer, so hits come in no fixed order and are not sorted by
 * distance.
 */
#include "PlumoGroomingTool/Shader/MeshRayCastKernel.h"

#include "PlumoGroomingTool/Shader/MeshBakerProperty.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <cmath>

namespace PlumoGroomingTool {

namespace {

/// `v` scaled to unit length; the zero vector stays zero.
glm::vec3 unit(const glm::vec3& v) {
    const float length = glm::length(v);
    return length > 0.0f ? v / length : v;
}

} // namespace

MeshRayCastKernel::MeshRayCastKernel() : ComputeKernel("RayCastMesh", {CSThread::GROUP_SIZE_EDITOR, 1, 1}) {}

void MeshRayCastKernel::bind(engine::KernelBindings& bindings) {
    baked_ = bindings.buffer<const MeshProperties>(MeshBakerProperty::BAKED_MESH);
    indices_ = bindings.buffer<const std::uint32_t>(ShaderID::MESH_INDEX_BUFFER);
    hits_ = bindings.appendBuffer<MeshProperties>(MeshBakerProperty::RAY_CAST_HITS);
    transform_ = bindings.getMatrix(MeshBakerProperty::TRANSFORM_MATRIX);
    rotation_ = glm::mat3(bindings.getMatrix(MeshBakerProperty::ROTATION_MATRIX));
    origin_ = glm::vec3(bindings.getVector(MeshBakerProperty::ORIGIN));
    direction_ = glm::vec3(bindings.getVector(MeshBakerProperty::DIRECTION));
}

void MeshRayCastKernel::execute(const engine::KernelThread& thread) const {
    // Widened before the multiplication, so a large thread id cannot wrap around in 32 bits.
    const std::size_t first = std::size_t{thread.dispatchThreadId.x} * 3;
    if (first + 3 > indices_.size()) {
        return;
    }
    const std::uint32_t i0 = indices_[first];
    const std::uint32_t i1 = indices_[first + 1];
    const std::uint32_t i2 = indices_[first + 2];
    // A triangle that names a vertex beyond the baked mesh is skipped whole.
    if (i0 >= baked_.size() || i1 >= baked_.size() || i2 >= baked_.size()) {
        return;
    }
    const MeshProperties& v0 = baked_[i0];
    const MeshProperties& v1 = baked_[i1];
    const MeshProperties& v2 = baked_[i2];
    const glm::vec3 p0 = glm::vec3(transform_ * glm::vec4(v0.sourceVertex, 1.0f));
    const glm::vec3 p1 = glm::vec3(transform_ * glm::vec4(v1.sourceVertex, 1.0f));
    const glm::vec3 p2 = glm::vec3(transform_ * glm::vec4(v2.sourceVertex, 1.0f));

    // Möller–Trumbore, both faces.
    const glm::vec3 edge1 = p1 - p0;
    const glm::vec3 edge2 = p2 - p0;
    const glm::vec3 p = glm::cross(direction_, edge2);
    const float determinant = glm::dot(edge1, p);
    // Near zero the ray runs parallel to the triangle or the triangle has no area, and the
    // division below would blow up. The sign is ignored, which admits both faces.
    if (std::abs(determinant) < 1e-12f) {
        return;
    }
    const float inverse = 1.0f / determinant;
    const glm::vec3 s = origin_ - p0;
    const float u = glm::dot(s, p) * inverse;
    if (u < 0.0f || u > 1.0f) {
        return;
    }
    const glm::vec3 q = glm::cross(s, edge1);
    const float v = glm::dot(direction_, q) * inverse;
    if (v < 0.0f || u + v > 1.0f) {
        return;
    }
    // Measured in lengths of the direction vector, which is not normalised here; the hit point
    // below stays right for any length.
    const float distance = glm::dot(edge2, q) * inverse;
    if (distance < 0.0f) {
        return;
    }
    // For corners (0,0,0), (1,0,0), (0,1,0), origin (0.25, 0.25, 1) and direction (0, 0, -1), u
    // and v are 0.25, the distance is 1 and w is 0.5, giving the hit (0.25, 0.25, 0).
    const float w = 1.0f - u - v;
    const glm::vec3 normal = w * v0.sourceNormal + u * v1.sourceNormal + v * v2.sourceNormal;
    const glm::vec3 tangent = glm::vec3(w * v0.sourceTangent + u * v1.sourceTangent + v * v2.sourceTangent);
    // Blending shortens unit vectors, so both are rescaled. The handedness comes from the first
    // corner, as a sign cannot be blended.
    hits_.append({origin_ + direction_ * distance, unit(rotation_ * normal),
                  glm::vec4(unit(rotation_ * tangent), v0.sourceTangent.w)});
}

} // namespace PlumoGroomingTool
