/*
 * Labels each triangle with its strand number and, if bound, its card slot, using nothing but the
 * index list. Each thread finds its strand's vertex range by walking to neighbouring triangles, so
 * threads read shared indices but write only their own entries. `bind` must come first, as it sets
 * the triangle limit.
 */
#include "PlumoGroomingTool/Shader/InitializeTrianglesKernel.h"

#include "PlumoGroomingTool/Shader/CardBound.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>

namespace PlumoGroomingTool {

InitializeTrianglesKernel::InitializeTrianglesKernel()
    : ComputeKernel("Initialize", {CSThread::GROUP_SIZE, 1, 1}) {}

void InitializeTrianglesKernel::bind(engine::KernelBindings& bindings) {
    indices_ = bindings.buffer<const std::uint32_t>(ShaderID::MESH_INDEX_BUFFER);
    triangles_ = bindings.buffer<CullingTriangle>(ShaderID::TRIANGLES);
    // Whole triangles only, and no more than there are records.
    count_ = std::min(indices_.size() / 3, triangles_.size());
    cards_ = bindings.hasBuffer(ShaderID::TRIANGLE_CARDS)
                 ? bindings.buffer<std::uint32_t>(ShaderID::TRIANGLE_CARDS)
                 : std::span<std::uint32_t>{};
}

std::uint32_t InitializeTrianglesKernel::lowest(std::size_t triangle) const {
    const auto* i = &indices_[triangle * 3];
    return std::min({i[0], i[1], i[2]});
}

std::uint32_t InitializeTrianglesKernel::highest(std::size_t triangle) const {
    const auto* i = &indices_[triangle * 3];
    return std::max({i[0], i[1], i[2]});
}

bool InitializeTrianglesKernel::continuesStrand(std::size_t triangle) const {
    // Triangle 0 has no predecessor; this also ends the backward walk in `execute`.
    return triangle > 0 && lowest(triangle) <= highest(triangle - 1);
}

void InitializeTrianglesKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t t = thread.dispatchThreadId.x;
    if (t >= count_) {
        return;
    }
    std::uint32_t first = lowest(t);
    std::uint32_t last = highest(t);
    // Both walks are needed because `t` may lie anywhere in its strand.
    for (std::size_t k = t; continuesStrand(k); --k) {
        first = std::min(first, lowest(k - 1));
        last = std::max(last, highest(k - 1));
    }
    for (std::size_t k = t + 1; k < count_ && continuesStrand(k); ++k) {
        first = std::min(first, lowest(k));
        last = std::max(last, highest(k));
    }
    const auto* i = &indices_[t * 3];
    // Vertices 6 to 11 form a block of 6, so the strand number is 6 / 6 = 1.
    triangles_[t] = {{i[0], i[1], i[2]}, first / (last - first + 1), 0.0f};
    if (t < cards_.size()) {
        cards_[t] = static_cast<std::uint32_t>(CardBound::slotOf(first));
    }
}

} // namespace PlumoGroomingTool
