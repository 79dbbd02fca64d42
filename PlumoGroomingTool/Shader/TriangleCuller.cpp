/*
 * Decides for each fur triangle whether it is drawn and how far it lies from the camera. The
 * constructor reads one dispatch's values and, when both culling flags are on, derives the view
 * volume's planes that the card spheres are tested against. Each query then combines strand
 * thinning with either the card's sphere or the triangle's own clip-space corners. Queries leave
 * the culler unchanged and keep their memory in caches the caller passes in, so callers running at
 * the same time need separate caches.
 */
#include "PlumoGroomingTool/Shader/TriangleCuller.h"

#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"
#include "engine/render/VertexLayout.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

namespace PlumoGroomingTool {

TriangleCuller::TriangleCuller(engine::KernelBindings& bindings)
    : vertices_(bindings, ShaderID::FUR_MESH_BUFFER, bindings.getInt(ShaderID::VERTEX_BUFFER_STRIDE),
                RawVertexReader::layoutOf({engine::VertexAttribute::Position})),
      viewProjection_(bindings.getMatrix(ShaderID::ORBIX_MATRIX_MVP)),
      cameraPosition_(bindings.getVector(ShaderID::WORLD_SPACE_CAMERA_POSITION)),
      frustumCulling_(bindings.getInt(ShaderID::IS_FRUSTUM_CULLING_ENABLED) == 1),
      skipStrands_(
          static_cast<std::uint32_t>(std::max(bindings.getInt(ShaderID::LOD_SKIP_STRANDS_COUNT), 0))),
      density_(densityFixedPoint(bindings.getFloat(ShaderID::LOD_STRANDS_DENSITY))) {
    // Card culling depends on frustum culling; without both, the planes stay zero and the card
    // spans empty, so every use of them must sit behind this flag.
    cardCulling_ = frustumCulling_ && bindings.getInt(ShaderID::IS_CARD_CULLING_ENABLED) == 1;
    if (!cardCulling_) {
        return;
    }
    bounds_ = bindings.buffer<const CardBound>(ShaderID::CARD_BOUNDS);
    cards_ = bindings.buffer<const std::uint32_t>(ShaderID::TRIANGLE_CARDS);
    // glm matrices are indexed by column, so the transpose makes rows[i] the coefficients of clip
    // component i. For a point p, dot(rows[3] + rows[0], p) is then w + x, which is negative
    // exactly when x < -w.
    const glm::mat4 rows = glm::transpose(viewProjection_);
    for (int axis = 0; axis < 3; ++axis) {
        planes_[2 * axis] = rows[3] + rows[axis];     // -w <= c[axis]
        planes_[2 * axis + 1] = rows[3] - rows[axis]; // c[axis] <= w
    }
}

std::uint32_t TriangleCuller::densityFixedPoint(float density) {
    // Written as a negated comparison so that NaN also ends up as full density.
    if (!(density > 0.0f) || density >= 1.0f) {
        return kDensityOne;
    }
    // Adding 0.5 before the floor rounds to the nearest step: a density of 0.25 becomes 16384 of
    // 65536.
    return static_cast<std::uint32_t>(std::floor(density * static_cast<float>(kDensityOne) + 0.5f));
}

bool TriangleCuller::keepsStrand(std::uint32_t strand) const {
    // A skip count of 0 becomes 1, which keeps the modulo and the division below defined. With
    // skip 4 and density 32768, strands 0, 4, 8 and 12 are n = 0 to 3 with fractions 0, 32768, 0
    // and 32768, so 0 and 8 are kept.
    const std::uint32_t skip = std::max(skipStrands_, 1u);
    if (strand % skip != 0) {
        return false;
    }
    // The n-th strand left is kept when the fractional part of n × density is below the density: an even
    // spread of that share of them (unsigned products wrap, which keeps the fraction exact).
    return density_ >= kDensityOne || ((strand / skip) * density_ & (kDensityOne - 1)) < density_;
}

bool TriangleCuller::corners(const CullingTriangle& triangle, VertexCache* cache, glm::vec3 (&positions)[3],
                             glm::vec4 (&clip)[3]) const {
    // All three indices are checked before the first read, so a rejected triangle leaves the cache
    // untouched.
    for (int k = 0; k < 3; ++k) {
        if (triangle.indices[k] >= vertices_.count()) {
            return false;
        }
    }
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t index = triangle.indices[k];
        // Each index has one possible slot: 5 and 37 share slot 5, and the later one replaces the
        // earlier.
        const std::size_t slot = index % VertexCache::kSlots;
        if (cache != nullptr && cache->indices_[slot] == index) {
            positions[k] = cache->positions_[slot];
            clip[k] = cache->clip_[slot];
            continue;
        }
        positions[k] = vertices_.read<glm::vec3>(index, 0);
        // The zero clip position is only a filler; both callers check frustumCulling_ before
        // looking at it.
        clip[k] = frustumCulling_ ? viewProjection_ * glm::vec4(positions[k], 1.0f) : glm::vec4(0.0f);
        if (cache != nullptr) {
            cache->indices_[slot] = index;
            cache->positions_[slot] = positions[k];
            cache->clip_[slot] = clip[k];
        }
    }
    return true;
}

bool TriangleCuller::sphereOutside(const CardBound& bound) const {
    for (const glm::vec4& plane : planes_) {
        const glm::vec3 normal(plane);
        // The planes are not normalised, so the left side is the signed distance times the
        // normal's length; scaling the radius by the same length keeps the comparison exact
        // without a division.
        if (glm::dot(normal, bound.centre) + plane.w < -bound.radius * glm::length(normal)) {
            return true;
        }
    }
    return false;
}

bool TriangleCuller::cardOutside(std::size_t t, CardCache* cards) const {
    if (!cardCulling_ || t >= cards_.size()) {
        return false;
    }
    const std::uint32_t slot = cards_[t];
    if (cards != nullptr && cards->slot_ == slot) {
        return cards->outside_;
    }
    // A slot without a bound counts as not outside, so missing data never culls a triangle here.
    const bool outside = slot < bounds_.size() && sphereOutside(bounds_[slot]);
    if (cards != nullptr) {
        cards->slot_ = slot;
        cards->outside_ = outside;
    }
    return outside;
}

TriangleCuller::Result TriangleCuller::test(std::size_t t, const CullingTriangle& triangle,
                                            VertexCache* cache, CardCache* cards) const {
    if (cardOutside(t, cards)) {
        return {};
    }
    glm::vec3 positions[3];
    glm::vec4 clip[3];
    if (!corners(triangle, cache, positions, clip)) {
        return {};
    }
    const glm::vec3 centre = (positions[0] + positions[1] + positions[2]) / 3.0f;
    // The distance is filled in for thinned-out strands too; only the frustum test is skipped for
    // them.
    Result result{keepsStrand(triangle.strand), glm::distance(centre, cameraPosition_)};
    if (result.visible && frustumCulling_) {
        result.visible = !outsideFrustum(clip);
    }
    return result;
}

bool TriangleCuller::visible(std::size_t t, const CullingTriangle& triangle, VertexCache* cache,
                             CardCache* cards) const {
    if (!keepsStrand(triangle.strand)) {
        return false;
    }
    if (cardCulling_) {
        // The vertices are not read on this path, but their indices are still checked so that a
        // triangle pointing outside the fur mesh is rejected as in `test`.
        for (int k = 0; k < 3; ++k) {
            if (triangle.indices[k] >= vertices_.count()) {
                return false;
            }
        }
        return !cardOutside(t, cards);
    }
    glm::vec3 positions[3];
    glm::vec4 clip[3];
    if (!corners(triangle, cache, positions, clip)) {
        return false;
    }
    return !frustumCulling_ || !outsideFrustum(clip);
}

bool TriangleCuller::outsideFrustum(const glm::vec4 (&clip)[3]) {
    // Clip space of the view volume: -w <= x, y, z <= w. A triangle is culled only when all three vertices
    // lie beyond the same plane, so triangles crossing the border stay.
    for (int axis = 0; axis < 3; ++axis) {
        bool allBelow = true;
        bool allAbove = true;
        for (const glm::vec4& c : clip) {
            // Strict comparisons keep a triangle that only touches a plane.
            allBelow = allBelow && c[axis] < -c.w;
            allAbove = allAbove && c[axis] > c.w;
        }
        if (allBelow || allAbove) {
            return true;
        }
    }
    return false;
}

} // namespace PlumoGroomingTool
