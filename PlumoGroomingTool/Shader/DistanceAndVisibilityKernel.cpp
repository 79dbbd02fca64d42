/*
 * Culls fur triangles and stores a camera distance in each record it tests. `bind` must run first:
 * it builds the culler and limits the count that both entry points check. `execute` tests one
 * triangle, while `executeRange` shares caches across its triangles and gathers the visible ones
 * before appending.
 */
#include "PlumoGroomingTool/Shader/DistanceAndVisibilityKernel.h"

#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>
#include <array>

namespace PlumoGroomingTool {

DistanceAndVisibilityKernel::DistanceAndVisibilityKernel()
    : ComputeKernel("DistanceAndVisibility", {CSThread::GROUP_SIZE, 1, 1}) {
    enableRanges();
}

void DistanceAndVisibilityKernel::bind(engine::KernelBindings& bindings) {
    culler_ = TriangleCuller(bindings);
    triangles_ = bindings.buffer<CullingTriangle>(ShaderID::TRIANGLES);
    visible_ = bindings.appendBuffer<CullingTriangle>(ShaderID::VISIBLE_TRIANGLES);
    // A negative count becomes 0 before the cast, which would otherwise make it huge; the buffer's
    // size then caps it, so 500 requested over 300 records gives 300.
    count_ = std::min(static_cast<std::size_t>(std::max(bindings.getInt(ShaderID::TRIANGLES_COUNT), 0)),
                      triangles_.size());
}

void DistanceAndVisibilityKernel::execute(const engine::KernelThread& thread) const {
    test(thread.dispatchThreadId.x);
}

void DistanceAndVisibilityKernel::executeRange(std::uint32_t first, std::uint32_t last) const {
    // The visible triangles are gathered and appended a batch at a time: one counter update per batch.
    TriangleCuller::VertexCache cache;
    TriangleCuller::CardCache cards;
    std::array<CullingTriangle, 256> batch;
    std::size_t batched = 0;
    for (std::size_t t = first; t < std::min<std::size_t>(last, count_); ++t) {
        CullingTriangle& triangle = triangles_[t];
        const TriangleCuller::Result result = culler_.test(t, triangle, &cache, &cards);
        // Stored before the record is copied into the batch, so the appended copy carries this
        // distance too.
        triangle.distance = result.visible ? result.distance : -1.0f;
        if (result.visible) {
            batch[batched++] = triangle;
            // Emptying a full batch keeps the next write in bounds: 600 visible triangles flush
            // twice here and leave 88 for the call after the loop.
            if (batched == batch.size()) {
                visible_.appendAll(batch);
                batched = 0;
            }
        }
    }
    visible_.appendAll(std::span(batch).first(batched));
}

void DistanceAndVisibilityKernel::test(std::size_t t) const {
    // Whole groups are dispatched, so the last group's thread ids can run past the count.
    if (t >= count_) {
        return;
    }
    CullingTriangle& triangle = triangles_[t];
    const TriangleCuller::Result result = culler_.test(t, triangle);
    triangle.distance = result.visible ? result.distance : -1.0f;
    if (result.visible) {
        visible_.append(triangle);
    }
}

} // namespace PlumoGroomingTool
