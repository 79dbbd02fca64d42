#pragma once

#include "PlumoGroomingTool/Shader/CullingTriangle.h"
#include "PlumoGroomingTool/Shader/RawVertexReader.h"

#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace PlumoGroomingTool {

/// The per-triangle test shared by the culling kernels: strand thinning by "lodSkipStrandsCount" and, when
/// "isFrustumCullingEnabled" is 1, the camera frustum test with "_ORBIX_MATRIX_MVP", on the world-space fur
/// vertices of "furMeshBuffer" ("vertexBufferStride" bytes each). The test is symmetric in clip space, so it
/// holds for either texture orientation ("isFlippedY") and includes the far plane.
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

    TriangleCuller() = default;
    /// Resolves the values and the fur vertex buffer of one dispatch.
    explicit TriangleCuller(engine::KernelBindings& bindings);

    /// Starts loading the first vertex of `triangle` into the cache, ahead of its test.
    void prefetch(const CullingTriangle& triangle) const { vertices_.prefetch(triangle.indices.x); }
    /// True when strand number `strand` is drawn: every strand for a skip count of 0 or 1, else one in that
    /// many.
    bool keepsStrand(std::uint32_t strand) const;
    /// Tests one triangle; a triangle with a vertex outside the fur mesh is never visible.
    Result test(const CullingTriangle& triangle, VertexCache* cache = nullptr) const;
    /// `test(triangle).visible`, without the distance.
    bool visible(const CullingTriangle& triangle, VertexCache* cache = nullptr) const;

private:
    /// True when the clip-space triangle lies wholly outside one side of the view volume.
    static bool outsideFrustum(const glm::vec4 (&clip)[3]);
    /// Reads the triangle's vertices (and, with frustum culling, their clip-space positions); false when one
    /// lies outside the fur mesh.
    bool corners(const CullingTriangle& triangle, VertexCache* cache, glm::vec3 (&positions)[3],
                 glm::vec4 (&clip)[3]) const;

    RawVertexReader vertices_;
    glm::mat4 viewProjection_{1.0f};
    glm::vec3 cameraPosition_{0.0f};
    bool frustumCulling_ = false;
    std::uint32_t skipStrands_ = 0;
};

} // namespace PlumoGroomingTool
