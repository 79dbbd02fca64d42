#pragma once

#include "PlumoGroomingTool/Shader/CullingTriangle.h"
#include "PlumoGroomingTool/Shader/RawVertexReader.h"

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

    TriangleCuller() = default;
    /// Resolves the values and the fur vertex buffer of one dispatch.
    explicit TriangleCuller(engine::KernelBindings& bindings);

    /// True when strand number `strand` is drawn: every strand for a skip count of 0 or 1, else one in that
    /// many.
    bool keepsStrand(std::uint32_t strand) const;
    /// Tests one triangle; a triangle with a vertex outside the fur mesh is never visible.
    Result test(const CullingTriangle& triangle) const;

private:
    /// True when the clip-space triangle lies wholly outside one side of the view volume.
    static bool outsideFrustum(const glm::vec4 (&clip)[3]);

    RawVertexReader vertices_;
    glm::mat4 viewProjection_{1.0f};
    glm::vec3 cameraPosition_{0.0f};
    bool frustumCulling_ = false;
    std::uint32_t skipStrands_ = 0;
};

} // namespace PlumoGroomingTool
