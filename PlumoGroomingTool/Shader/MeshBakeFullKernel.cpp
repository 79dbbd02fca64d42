/*
 * Converts raw card vertices into baked records, one per thread. The attribute order declared here
 * serves twice: it is handed to the reader at bind time, and it yields the byte offsets used for
 * each read, so both stay in step.
 */
#include "PlumoGroomingTool/Shader/MeshBakeFullKernel.h"

#include "PlumoGroomingTool/runtime/CSThread.h"

namespace PlumoGroomingTool {

namespace {

using engine::VertexAttribute;

/// The attributes every card vertex buffer starts with.
const engine::VertexLayout& cardLayout() {
    // Built on the first call, so it already exists when the offset constants below are
    // initialised from it.
    static const engine::VertexLayout layout = RawVertexReader::layoutOf(
        {VertexAttribute::Position, VertexAttribute::Normal, VertexAttribute::Tangent, VertexAttribute::Color,
         VertexAttribute::TexCoord0});
    return layout;
}

const int NORMAL_OFFSET = cardLayout().offset(VertexAttribute::Normal);
const int TANGENT_OFFSET = cardLayout().offset(VertexAttribute::Tangent);
const int COLOR_OFFSET = cardLayout().offset(VertexAttribute::Color);
const int UV_OFFSET = cardLayout().offset(VertexAttribute::TexCoord0);

} // namespace

MeshBakeFullKernel::MeshBakeFullKernel() : ComputeKernel("BakeCardMesh", {CSThread::GROUP_SIZE, 1, 1}) {}

void MeshBakeFullKernel::bind(engine::KernelBindings& bindings) {
    in_.bind(bindings, cardLayout());
}

void MeshBakeFullKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t i = thread.dispatchThreadId.x;
    if (i >= in_.count) {
        return;
    }
    // The w component is carried around the rotation unchanged, because it holds a sign and not a
    // direction.
    const glm::vec4 tangent = in_.source.read<glm::vec4>(i, TANGENT_OFFSET);
    // Position is the first attribute, hence offset 0. Its w of 1 lets the matrix's translation
    // take effect.
    in_.baked[i] = {glm::vec3(in_.transform * glm::vec4(in_.source.read<glm::vec3>(i, 0), 1.0f)),
                    in_.rotation * in_.source.read<glm::vec3>(i, NORMAL_OFFSET),
                    glm::vec4(in_.rotation * glm::vec3(tangent), tangent.w),
                    in_.source.read<glm::vec4>(i, COLOR_OFFSET), in_.source.read<glm::vec2>(i, UV_OFFSET)};
}

} // namespace PlumoGroomingTool
