/*
 * Attaches curve strands to a mesh: each strand goes to the triangle nearest its root, and its
 * points are stored as a direction and distance in that triangle's surface frame. `bind` fetches
 * the buffers, limits the counts to what they hold and builds a search grid of world-space
 * triangles. `execute` then handles one strand per thread, reading that shared state and writing
 * only its own strand's points. Curve points are compared with world-space corners, so they must
 * be in world space too.
 */
#include "PlumoGroomingTool/Shader/AlembicSkinningKernel.h"

#include "PlumoGroomingTool/Shader/HairProperty.h"
#include "PlumoGroomingTool/Shader/HairSurfaceFrame.h"
#include "PlumoGroomingTool/Shader/VerletProperty.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"
#include "engine/math/Geometry.h"

#include <algorithm>

namespace PlumoGroomingTool {

namespace {

// Without the clamp a count of -1 would turn into a huge unsigned number.
std::size_t nonNegative(int value) {
    return static_cast<std::size_t>(std::max(value, 0));
}

/// Barycentric weights of `p` (a point of the triangle's plane) on the triangle a, b, c.
glm::vec3 barycentricOf(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    const glm::vec3 ab = b - a;
    const glm::vec3 ac = c - a;
    const glm::vec3 ap = p - a;
    const float d00 = glm::dot(ab, ab);
    const float d01 = glm::dot(ab, ac);
    const float d11 = glm::dot(ac, ac);
    const float d20 = glm::dot(ap, ab);
    const float d21 = glm::dot(ap, ac);
    const float denominator = d00 * d11 - d01 * d01;
    // A triangle without area has no unique weights, so corner a gets everything. The negated test
    // also catches NaN.
    if (!(std::abs(denominator) > 1e-20f)) {
        return {1.0f, 0.0f, 0.0f};
    }
    // For a (0,0), b (2,0), c (0,2) and p (1,0.5), v is 8/16 and w is 4/16, so the weights are
    // 0.25, 0.5 and 0.25.
    const float v = (d11 * d20 - d01 * d21) / denominator;
    const float w = (d00 * d21 - d01 * d20) / denominator;
    return {1.0f - v - w, v, w};
}

} // namespace

AlembicSkinningKernel::AlembicSkinningKernel()
    : ComputeKernel(std::string(HairProperty::ALEMBIC_SKINNING_KERNEL), {16, 16, 1}) {}

void AlembicSkinningKernel::bind(engine::KernelBindings& bindings) {
    points_ = bindings.buffer<HairStrandPointStruct>(HairProperty::HAIR_STRAND_POINTS);
    curve_ = bindings.buffer<const glm::vec3>(HairProperty::CURVE_POINTS);
    sourceMesh_ = bindings.buffer<const MeshProperties>(ShaderID::SOURCE_MESH);
    indices_ = bindings.buffer<const std::uint32_t>(ShaderID::MESH_INDEX_BUFFER);
    uvs_ = bindings.buffer<const glm::vec2>(HairProperty::UV_BUFFER);
    localToWorld_ = bindings.getMatrix(ShaderID::LOCAL_TO_WORLD_MATRIX);
    // Rotation times inverse scale keeps normals perpendicular to the surface under uneven
    // scaling.
    normalMatrix_ = glm::mat3(bindings.getMatrix(ShaderID::OBJECT_ROTATION_MATRIX)) *
                    glm::mat3(bindings.getMatrix(HairProperty::INVERSE_SCALE_MATRIX));
    strandPoints_ = nonNegative(bindings.getInt(VerletProperty::STRAND_POINTS_COUNT));
    const std::size_t points =
        std::min({nonNegative(bindings.getInt(HairProperty::MAX_X)), curve_.size(), points_.size()});
    // The division drops an incomplete last strand: 100 points at 16 per strand make 6 strands.
    strands_ = strandPoints_ > 0 ? points / strandPoints_ : 0;
    const std::size_t triangles =
        std::min(nonNegative(bindings.getInt(HairProperty::MAX_Y)), indices_.size()) / 3;
    std::vector<glm::vec3> corners;
    gridTriangles_.clear();
    for (std::size_t triangle = 0; triangle < triangles; ++triangle) {
        const std::uint32_t* index = &indices_[3 * triangle];
        // Triangles naming a missing vertex stay out of the grid, so `execute` can use the indices
        // of a hit unchecked.
        if (index[0] >= sourceMesh_.size() || index[1] >= sourceMesh_.size() ||
            index[2] >= sourceMesh_.size()) {
            continue;
        }
        for (int corner = 0; corner < 3; ++corner) {
            corners.emplace_back(localToWorld_ * glm::vec4(sourceMesh_[index[corner]].sourceVertex, 1.0f));
        }
        // Maps grid numbers back to mesh triangles, which differ after a skip: without triangle 1,
        // grid entry 1 is mesh triangle 2.
        gridTriangles_.push_back(triangle);
    }
    grid_.emplace(std::move(corners));
}

void AlembicSkinningKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t strand = thread.dispatchThreadId.x;
    // Groups are 16 by 16, but only the row with y 0 works, so no two threads write the same
    // strand.
    if (thread.dispatchThreadId.y != 0 || strand >= strands_) {
        return;
    }
    const std::size_t first = strand * strandPoints_;
    const glm::vec3 root = curve_[first];
    const std::optional<TriangleGrid::Hit> hit = grid_ ? grid_->nearest(root) : std::nullopt;
    // With no triangle to attach to, the strand's points keep their previous contents.
    if (!hit) {
        return;
    }
    const std::size_t triangle = gridTriangles_[hit->triangle];
    glm::vec3 corners(0.0f);
    glm::vec3 world[3];
    for (int corner = 0; corner < 3; ++corner) {
        const std::uint32_t index = indices_[3 * triangle + static_cast<std::size_t>(corner)];
        corners[corner] = static_cast<float>(index);
        world[corner] = glm::vec3(localToWorld_ * glm::vec4(sourceMesh_[index].sourceVertex, 1.0f));
    }
    const glm::vec3 barycentric = barycentricOf(hit->point, world[0], world[1], world[2]);
    const HairSurfaceFrame surface =
        HairSurfaceFrame::at(sourceMesh_, corners, barycentric, localToWorld_, normalMatrix_);
    glm::vec2 uv(0.0f);
    for (int corner = 0; corner < 3; ++corner) {
        const auto index = static_cast<std::size_t>(corners[corner]);
        // Vertices without a texture coordinate add nothing, so a mesh without any gives 0.
        if (index < uvs_.size()) {
            uv += uvs_[index] * barycentric[corner];
        }
    }
    // The transpose stands in for the inverse, which needs the frame's axes to be orthonormal.
    const glm::mat3 toFrame = glm::transpose(surface.frame);
    for (std::size_t i = 0; i < strandPoints_; ++i) {
        const glm::vec3 offset = curve_[first + i] - surface.position;
        const float distance = glm::length(offset);
        // A root lying on the surface has almost no offset, so a fixed direction replaces a
        // division by nearly zero.
        const glm::vec3 direction =
            distance > 1e-9f ? toFrame * (offset / distance) : glm::vec3(0.0f, 1.0f, 0.0f);
        points_[first + i] = {barycentric, corners, HairSurfaceFrame::rotationFromNormal(direction), distance,
                              uv};
    }
}

} // namespace PlumoGroomingTool
