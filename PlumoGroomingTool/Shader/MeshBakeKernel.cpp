/*
 * Converts raw mesh vertices into records of position, normal and tangent, one per thread. Binding
 * resolves the buffers and limits the count to what both can hold; execution then touches only its
 * own vertex and record.
 */
#include "PlumoGroomingTool/Shader/MeshBakeKernel.h"

#include "PlumoGroomingTool/runtime/CSThread.h"

namespace PlumoGroomingTool {

namespace {

using engine::VertexAttribute;

/// The attributes every baked vertex buffer starts with.
const engine::VertexLayout& bakedLayout() {
    static const engine::VertexLayout layout = RawVertexReader::layoutOf(
        {VertexAttribute::Position, VertexAttribute::Normal, VertexAttribute::Tangent});
    return layout;
}

// Taken from the same layout that bind hands to the reader, so a change to the attribute list
// moves the offsets with it.
const int NORMAL_OFFSET = bakedLayout().offset(VertexAttribute::Normal);
const int TANGENT_OFFSET = bakedLayout().offset(VertexAttribute::Tangent);

} // namespace

MeshBakeKernel::MeshBakeKernel() : ComputeKernel("BakeMesh", {CSThread::GROUP_SIZE, 1, 1}) {}

void MeshBakeKernel::bind(engine::KernelBindings& bindings) {
    in_.bind(bindings, bakedLayout());
}

void MeshBakeKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t i = thread.dispatchThreadId.x;
    // Dispatches run in whole groups, so the last group can hold ids past the final vertex.
    if (i >= in_.count) {
        return;
    }
    const glm::vec4 tangent = in_.source.read<glm::vec4>(i, TANGENT_OFFSET);
    in_.baked[i] = {glm::vec3(in_.transform * glm::vec4(in_.source.read<glm::vec3>(i, 0), 1.0f)),
                    in_.rotation * in_.source.read<glm::vec3>(i, NORMAL_OFFSET),
                    glm::vec4(in_.rotation * glm::vec3(tangent), tangent.w)};
}

} // namespace PlumoGroomingTool
