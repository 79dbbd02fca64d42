#pragma once

#include "PlumoGroomingTool/Shader/RawVertexReader.h"
#include "PlumoGroomingTool/runtime/MeshBufferData.h"
#include "engine/gpu/ComputeKernel.h"

#include <span>

namespace PlumoGroomingTool {

/// Kernel 0 of "MeshBufferToNativeCode": copies vertex i of the raw fur mesh vertex buffer "sourceMeshData"
/// ("vertexBufferStride" bytes per vertex, in the fur mesh layout) into record i of "copiedData". One thread
/// per vertex, groups of 256.
class MeshBufferCopyKernel : public engine::ComputeKernel {
public:
    MeshBufferCopyKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;

private:
    RawVertexReader source_;
    std::span<MeshBufferData> copied_;
    std::size_t count_ = 0;
};

} // namespace PlumoGroomingTool
