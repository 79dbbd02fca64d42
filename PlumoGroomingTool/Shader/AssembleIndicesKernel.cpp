/*
 * Turns sorted triangle keys back into an index buffer that can be drawn. Thread i looks up the
 * triangle named by key i and writes its three vertex indices to slot i, so the order of the keys
 * becomes the order of the triangles.
 */
#include "PlumoGroomingTool/Shader/AssembleIndicesKernel.h"

#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>

namespace PlumoGroomingTool {

AssembleIndicesKernel::AssembleIndicesKernel()
    : ComputeKernel("AssembleIndices", {CSThread::GROUP_SIZE, 1, 1}) {}

void AssembleIndicesKernel::bind(engine::KernelBindings& bindings) {
    indices_ = bindings.buffer<std::uint32_t>(ShaderID::MESH_INDEX_BUFFER);
    triangles_ = bindings.buffer<const CullingTriangle>(ShaderID::TRIANGLES);
    keys_ = bindings.buffer<const std::uint32_t>(ShaderID::KEYS);
    const auto visible =
        static_cast<std::size_t>(std::max(bindings.getInt(ShaderID::NUM_VISIBLE_TRIANGLES_COUNT), 0));
    // Three indices make one triangle, so a buffer of 10 indices has room for 3.
    count_ = std::min({visible, keys_.size(), indices_.size() / 3});
}

void AssembleIndicesKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t i = thread.dispatchThreadId.x;
    // A key beyond the triangle records leaves its slot as it was.
    if (i >= count_ || keys_[i] >= triangles_.size()) {
        return;
    }
    const glm::uvec3& source = triangles_[keys_[i]].indices;
    std::copy_n(&source[0], 3, &indices_[i * 3]);
}

} // namespace PlumoGroomingTool
