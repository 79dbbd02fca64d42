#pragma once

#include "PlumoGroomingTool/Shader/CardVertex.h"
#include "PlumoGroomingTool/Shader/MeshBakeInputs.h"
#include "engine/gpu/ComputeKernel.h"

namespace PlumoGroomingTool {

/// Kernel 0 of "MeshBakerFull": bakes vertex i < "verticesCount" of a card mesh's raw vertex buffer
/// "sourceMeshData" ("vertexBufferStride" bytes per vertex, starting with position, normal, tangent, colour
/// and the first UV set) into the 64-byte card record i of "bakedMesh" (`CardVertex`): the position
/// transformed by "transformMatrix", normal and tangent rotated by "rotationMatrix", colour and UV copied.
/// One thread per vertex, groups of 256.
class MeshBakeFullKernel : public engine::ComputeKernel {
public:
    MeshBakeFullKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;

private:
    MeshBakeInputs<CardVertex> in_;
};

} // namespace PlumoGroomingTool
