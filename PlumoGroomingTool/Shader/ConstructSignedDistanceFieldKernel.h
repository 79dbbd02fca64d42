#pragma once

#include "PlumoGroomingTool/Shader/SignedDistanceGrid.h"
#include "PlumoGroomingTool/runtime/MeshProperties.h"
#include "engine/gpu/ComputeKernel.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <span>

namespace PlumoGroomingTool {

/// Kernel "ConstructSignedDistanceField" of "SDFColliderCompute": one thread per triangle of
/// "g_TrimeshVertexIndices" (at most "numTriangles"), whose corners are records of "collMeshVertexPositions"
/// placed by "rootMatrix". Each triangle lowers the distance of the cells whose centres lie within
/// `SignedDistanceCell::BAND_CELLS` cells of its bounds to their distance from it (computed only where a
/// lower bound, to its bounds and its plane, is below the cell's distance so far), and flips the inside
/// parity of the cells below it (it is in their +y column), with a fill rule that counts a column through a
/// shared edge or corner once. Cells are shared between triangles, so every write is atomic. Groups of 64
/// triangles, so that a mesh of a few thousand triangles still keeps every core busy.
class ConstructSignedDistanceFieldKernel : public engine::ComputeKernel {
public:
    /// Triangles per thread group.
    static constexpr int GROUP_SIZE = 64;

    ConstructSignedDistanceFieldKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;

private:
    void writeDistances(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) const;
    void flipParities(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) const;

    SignedDistanceGrid grid_;
    std::span<std::uint32_t> field_;
    std::span<const std::uint32_t> indices_;
    std::span<const MeshProperties> vertices_;
    glm::mat4 rootMatrix_{1.0f};
    std::size_t triangles_ = 0;
};

} // namespace PlumoGroomingTool
