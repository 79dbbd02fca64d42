#pragma once

#include "PlumoGroomingTool/Shader/MeshBakeInputs.h"
#include "PlumoGroomingTool/runtime/MeshProperties.h"
#include "engine/gpu/ComputeKernel.h"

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
    MeshBakeInputs<MeshProperties> in_;
};

} // namespace PlumoGroomingTool
