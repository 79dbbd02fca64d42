#pragma once

#include "PlumoGroomingTool/hair/HairStrandPointStruct.h"
#include "PlumoGroomingTool/hair/TriangleGrid.h"
#include "PlumoGroomingTool/runtime/MeshProperties.h"
#include "engine/gpu/ComputeKernel.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <span>
#include <vector>

namespace PlumoGroomingTool {

/// Kernel 0 of "AlembicSkinning": binds imported curves to the baked source mesh, writing one
/// `HairStrandPointStruct` per curve point into "hairStrandPoints".
///
/// The dispatch is a row of strands (x) in groups of 16 × 16; rows other than 0 have nothing to do. The
/// thread of strand x binds the whole strand: it finds the triangle of "meshIndexBuffer" (the first "maxY"
/// indices) whose world-space surface lies nearest to the strand's root (its first "curvePoints" entry; the
/// first such triangle on equal distance), so the search is the same on every device and run. `bind` files
/// the triangles in a `TriangleGrid` once per dispatch, so each search looks at the triangles near the root
/// only. Every point of the strand then gets that triangle's vertex indices, the barycentric
/// weights of the nearest surface point (the bound root), its direction from the bound root as a rotation
/// from the triangle's normal in the triangle's surface frame (`HairSurfaceFrame`), its world distance from
/// the bound root, and the texture coordinate of "uvBuffer" at the bound root.
///
/// Values: "curvePoints" (world-space points, 12 bytes each, "strandPointsCount" per strand, "maxX" in all),
/// "sourceMesh" (object-space baked records), "meshIndexBuffer", "uvBuffer" (8 bytes per vertex),
/// "localToWorldMatrix", "objectRotationMatrix" and "inverseScaleMatrix" of the target (normals are turned
/// by the rotation times the inverse scale, the inverse transpose of the target's matrix).
class AlembicSkinningKernel : public engine::ComputeKernel {
public:
    /// The kernel "AlembicSkinning", 16 × 16 threads per group.
    AlembicSkinningKernel();
    /// Resolves the dispatch's buffers and values.
    void bind(engine::KernelBindings& bindings) override;
    /// Binds the strand of the thread's x on row 0.
    void execute(const engine::KernelThread& thread) const override;

private:
    std::span<HairStrandPointStruct> points_;
    std::span<const glm::vec3> curve_;
    std::span<const MeshProperties> sourceMesh_;
    std::span<const std::uint32_t> indices_;
    std::span<const glm::vec2> uvs_;
    glm::mat4 localToWorld_{1.0f};
    glm::mat3 normalMatrix_{1.0f};
    std::size_t strandPoints_ = 0;
    std::size_t strands_ = 0;
    /// The triangles with every corner inside the mesh, in world space, and their indices in the mesh.
    std::optional<TriangleGrid> grid_;
    std::vector<std::size_t> gridTriangles_;
};

} // namespace PlumoGroomingTool
