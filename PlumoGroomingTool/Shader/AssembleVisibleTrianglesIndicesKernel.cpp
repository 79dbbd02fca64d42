/*
 * Packs the vertex indices of already culled triangles into the index buffer without sorting them.
 * Record i goes to slot i, so each thread writes its own three indices and needs no
 * synchronisation with the others.
 */
#include "PlumoGroomingTool/Shader/AssembleVisibleTrianglesIndicesKernel.h"

#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>

namespace PlumoGroomingTool {

AssembleVisibleTrianglesIndicesKernel::AssembleVisibleTrianglesIndicesKernel()
    : ComputeKernel("AssembleVisibleTrianglesIndices", {CSThread::GROUP_SIZE, 1, 1}) {}

void AssembleVisibleTrianglesIndicesKernel::bind(engine::KernelBindings& bindings) {
    indices_ = bindings.buffer<std::uint32_t>(ShaderID::MESH_INDEX_BUFFER);
    visible_ = bindings.buffer<const CullingTriangle>(ShaderID::VISIBLE_TRIANGLES_READ);
    const auto visible =
        static_cast<std::size_t>(std::max(bindings.getInt(ShaderID::NUM_VISIBLE_TRIANGLES_COUNT), 0));
    // The requested count is cut to the records present and to the whole triangles that fit, which
    // keeps both accesses in execute in range.
    count_ = std::min({visible, visible_.size(), indices_.size() / 3});
}

void AssembleVisibleTrianglesIndicesKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t i = thread.dispatchThreadId.x;
    if (i >= count_) {
        return;
    }
    const glm::uvec3& source = visible_[i].indices;
    // Record 2, for example, fills indices 6, 7 and 8.
    std::copy_n(&source[0], 3, &indices_[i * 3]);
}

} // namespace PlumoGroomingTool
