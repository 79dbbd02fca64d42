#include "PlumoGroomingTool/Shader/DistanceAndVisibilityKernel.h"

#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>

namespace PlumoGroomingTool {

DistanceAndVisibilityKernel::DistanceAndVisibilityKernel()
    : ComputeKernel("DistanceAndVisibility", {CSThread::GROUP_SIZE, 1, 1}) {
    enableRanges();
}

void DistanceAndVisibilityKernel::bind(engine::KernelBindings& bindings) {
    culler_ = TriangleCuller(bindings);
    triangles_ = bindings.buffer<CullingTriangle>(ShaderID::TRIANGLES);
    visible_ = bindings.appendBuffer<CullingTriangle>(ShaderID::VISIBLE_TRIANGLES);
    count_ = std::min(static_cast<std::size_t>(std::max(bindings.getInt(ShaderID::TRIANGLES_COUNT), 0)),
                      triangles_.size());
}

void DistanceAndVisibilityKernel::execute(const engine::KernelThread& thread) const {
    test(thread.dispatchThreadId.x, nullptr);
}

void DistanceAndVisibilityKernel::executeRange(std::uint32_t first, std::uint32_t last) const {
    TriangleCuller::VertexCache cache;
    for (std::size_t t = first; t < std::min<std::size_t>(last, count_); ++t) {
        test(t, &cache);
    }
}

void DistanceAndVisibilityKernel::test(std::size_t t, TriangleCuller::VertexCache* cache) const {
    if (t >= count_) {
        return;
    }
    CullingTriangle& triangle = triangles_[t];
    const TriangleCuller::Result result = culler_.test(triangle, cache);
    triangle.distance = result.visible ? result.distance : -1.0f;
    if (result.visible) {
        visible_.append(triangle);
    }
}

} // namespace PlumoGroomingTool
