/*
 * Rewrites a mesh index buffer in place so that culled triangles draw nothing. `bind` sets the
 * culler, buffers and count, and both entry points then go through `cull`, with caches for a range
 * and without them for a single thread.
 */
#include "PlumoGroomingTool/Shader/FrustumCullingAndLodOnlyKernel.h"

#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>

namespace PlumoGroomingTool {

FrustumCullingAndLodOnlyKernel::FrustumCullingAndLodOnlyKernel()
    : ComputeKernel("FrustomCullingAndLodOnly", {CSThread::GROUP_SIZE, 1, 1}) {
    enableRanges();
}

void FrustumCullingAndLodOnlyKernel::bind(engine::KernelBindings& bindings) {
    culler_ = TriangleCuller(bindings);
    indices_ = bindings.buffer<std::uint32_t>(ShaderID::MESH_INDEX_BUFFER);
    triangles_ = bindings.buffer<const CullingTriangle>(ShaderID::TRIANGLES);
    const auto triangles = static_cast<std::size_t>(std::max(bindings.getInt(ShaderID::TRIANGLES_COUNT), 0));
    // The smallest limit wins, and the division drops an incomplete last triple, so `t * 3 + 2`
    // stays inside the index buffer.
    count_ = std::min({triangles, triangles_.size(), indices_.size() / 3});
}

void FrustumCullingAndLodOnlyKernel::execute(const engine::KernelThread& thread) const {
    cull(thread.dispatchThreadId.x, nullptr, nullptr);
}

void FrustumCullingAndLodOnlyKernel::executeRange(std::uint32_t first, std::uint32_t last) const {
    TriangleCuller::VertexCache cache;
    TriangleCuller::CardCache cards;
    const std::size_t end = std::min<std::size_t>(last, count_);
    // Card culling leaves the fur vertices unread, so prefetching them would be wasted work.
    const bool readsVertices = !culler_.cullsCards();
    for (std::size_t t = first; t < end; ++t) {
        // The look-ahead stops at the range's end, so the last 32 triangles prefetch nothing.
        if (readsVertices && t + PREFETCH_AHEAD < end) {
            culler_.prefetch(triangles_[t + PREFETCH_AHEAD]);
        }
        cull(t, &cache, &cards);
    }
}

void FrustumCullingAndLodOnlyKernel::cull(std::size_t t, TriangleCuller::VertexCache* cache,
                                          TriangleCuller::CardCache* cards) const {
    if (t >= count_) {
        return;
    }
    const CullingTriangle& triangle = triangles_[t];
    // Indices come from the triangle record, not from the buffer being overwritten, so a culled
    // triangle can return later. A culled (7, 8, 9) is written as (7, 7, 7), which has no area.
    const glm::uvec3 written =
        culler_.visible(t, triangle, cache, cards) ? triangle.indices : glm::uvec3(triangle.indices.x);
    std::copy_n(&written[0], 3, &indices_[t * 3]);
}

} // namespace PlumoGroomingTool
