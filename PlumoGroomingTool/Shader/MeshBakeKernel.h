#pragma once

#include "PlumoGroomingTool/Shader/RawVertexReader.h"
#include "PlumoGroomingTool/runtime/MeshProperties.h"
#include "engine/gpu/ComputeKernel.h"

#include <glm/glm.hpp>
#include <span>

namespace PlumoGroomingTool {

/// Kernel 0 of "MeshBaker": bakes vertex i < "verticesCount" of the raw vertex buffer "sourceMeshData"
/// ("vertexBufferStride" bytes per vertex, starting with position, normal and tangent) into record i of
/// "bakedMesh": the position transformed by "transformMatrix", normal and tangent rotated by
/// "rotationMatrix" (the tangent keeps its handedness w). One thread per vertex, groups of 256.
class MeshBakeKernel : public engine::ComputeKernel {
public:
    MeshBakeKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;

private:
    RawVertexReader source_;
    std::span<MeshProperties> baked_;
    std::size_t count_ = 0;
    glm::mat4 transform_{1.0f};
    glm::mat3 rotation_{1.0f};
};

} // namespace PlumoGroomingTool
