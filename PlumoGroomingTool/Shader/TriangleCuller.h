#pragma once

#include "PlumoGroomingTool/Shader/CardBound.h"
#include "PlumoGroomingTool/Shader/CullingTriangle.h"
#include "PlumoGroomingTool/Shader/RawVertexReader.h"

#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <span>

namespace PlumoGroomingTool {

/// The per-triangle test shared by the culling kernels: strand thinning by "lodSkipStrandsCount" and
/// "lodStrandsDensity" and, when
/// "isFrustumCullingEnabled" is 1, the camera frustum test with "_ORBIX_MATRIX_MVP", on the world-space fur
/// vertices of "furMeshBuffer" ("vertexBufferStride" bytes each). The test is symmetric in clip space, so it
/// holds for either texture orientation ("isFlippedY") and includes the far plane.
///
/// With "isCardCullingEnabled" 1 as well, the frustum test is made per strand card first: triangle t belongs
/// to the card whose bound is "cardBounds"[ "triangleCards"[t] ], and a card whose sphere lies wholly beyond
/// one side of the view volume has every triangle culled without reading its vertices. The sphere holds
/// every vertex of the card, so this culls no triangle the per-triangle test keeps.
class TriangleCuller {
public:
    /// Whether a triangle is drawn, and its camera distance.
    struct Result {
        /// The triangle is drawn.
        bool visible = false;
        /// Distance from "worldSpaceCameraPosition" to the triangle's centre.
        float distance = 0.0f;
    };

    /// The positions and clip-space positions of the vertices a run of neighbouring triangles tested last,
    /// so that each vertex they share is read and transformed once (a run of triangles of the same strands
    /// uses a handful of vertices). One per invocation range; the results are the same without it.
    class VertexCache {
    public:
        VertexCache() { indices_.fill(kEmpty); }

    private:
        friend class TriangleCuller;
        static constexpr std::size_t kSlots = 32;
        static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
        std::array<std::uint32_t, kSlots> indices_;
        std::array<glm::vec3, kSlots> positions_;
        std::array<glm::vec4, kSlots> clip_;
    };

    /// The last card a run of triangles tested, so that a card is tested once per run.
    class CardCache {
    private:
        friend class TriangleCuller;
        std::uint32_t slot_ = 0xFFFFFFFFu;
        bool outside_ = false;
    };

    TriangleCuller() = default;
    /// Resolves the values and the fur vertex buffer of one dispatch.
    explicit TriangleCuller(engine::KernelBindings& bindings);

    /// Starts loading the first vertex of `triangle` into the cache, ahead of its test.
    void prefetch(const CullingTriangle& triangle) const { vertices_.prefetch(triangle.indices.x); }
    /// True when visibility is decided per card.
    bool cullsCards() const { return cardCulling_; }
    /// True when strand number `strand` is drawn: for a skip count k above 1 one strand in k, and of those a
    /// "lodStrandsDensity" share spread evenly over their order (0, unset, or 1 and above: all of them).
    bool keepsStrand(std::uint32_t strand) const;
    /// "lodStrandsDensity" as the fixed-point share `keepsStrand` compares with (`kDensityOne` = all), the
    /// same arithmetic as the GL kernels'.
    static std::uint32_t densityFixedPoint(float density);
    /// The fixed-point share of every strand.
    static constexpr std::uint32_t kDensityOne = 1u << 16;
    /// Tests triangle `t`; a triangle with a vertex outside the fur mesh is never visible. The distance is
    /// 0 when the triangle's card was culled.
    Result test(std::size_t t, const CullingTriangle& triangle, VertexCache* cache = nullptr,
                CardCache* cards = nullptr) const;
    /// Whether triangle `t` is drawn: per card with card culling (its vertices are then not read), else
    /// `test(t, triangle).visible`.
    bool visible(std::size_t t, const CullingTriangle& triangle, VertexCache* cache = nullptr,
                 CardCache* cards = nullptr) const;

private:
    /// True when the clip-space triangle lies wholly outside one side of the view volume.
    static bool outsideFrustum(const glm::vec4 (&clip)[3]);
    /// Reads the triangle's vertices (and, with frustum culling, their clip-space positions); false when one
    /// lies outside the fur mesh.
    bool corners(const CullingTriangle& triangle, VertexCache* cache, glm::vec3 (&positions)[3],
                 glm::vec4 (&clip)[3]) const;
    /// True when card culling is on and the bound of triangle `t`'s card lies wholly outside the view volume.
    bool cardOutside(std::size_t t, CardCache* cards) const;
    /// True when the sphere lies wholly beyond one of the view volume's planes.
    bool sphereOutside(const CardBound& bound) const;

    RawVertexReader vertices_;
    std::span<const CardBound> bounds_;
    std::span<const std::uint32_t> cards_;
    /// The view volume's six planes, (normal, offset) with the inside positive: -w <= x, y, z <= w.
    std::array<glm::vec4, 6> planes_{};
    bool cardCulling_ = false;
    glm::mat4 viewProjection_{1.0f};
    glm::vec3 cameraPosition_{0.0f};
    bool frustumCulling_ = false;
    std::uint32_t skipStrands_ = 0;
    std::uint32_t density_ = kDensityOne;
};

} // namespace PlumoGroomingTool
