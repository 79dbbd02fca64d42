#include "PlumoGroomingTool/Shader/MeshBakeKernel.h"

#include "PlumoGroomingTool/Shader/MeshBakerProperty.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"

#include <algorithm>

namespace PlumoGroomingTool {

namespace {

using engine::VertexAttribute;

/// The attributes every baked vertex buffer starts with.
const engine::VertexLayout& bakedLayout() {
    static const engine::VertexLayout layout = RawVertexReader::layoutOf(
        {VertexAttribute::Position, VertexAttribute::Normal, VertexAttribute::Tangent});
    return layout;
}

const int NORMAL_OFFSET = bakedLayout().offset(VertexAttribute::Normal);
const int TANGENT_OFFSET = bakedLayout().offset(VertexAttribute::Tangent);

} // namespace

MeshBakeKernel::MeshBakeKernel() : ComputeKernel("BakeMesh", {CSThread::GROUP_SIZE, 1, 1}) {}

void MeshBakeKernel::bind(engine::KernelBindings& bindings) {
    source_ = RawVertexReader(bindings, MeshBakerProperty::SOURCE_MESH_DATA,
                              bindings.getInt(ShaderID::VERTEX_BUFFER_STRIDE), bakedLayout());
    baked_ = bindings.buffer<MeshProperties>(MeshBakerProperty::BAKED_MESH);
    const int vertices = std::max(bindings.getInt(MeshBakerProperty::VERTICES_COUNT), 0);
    count_ = std::min({static_cast<std::size_t>(vertices), source_.count(), baked_.size()});
    transform_ = bindings.getMatrix(MeshBakerProperty::TRANSFORM_MATRIX);
    rotation_ = glm::mat3(bindings.getMatrix(MeshBakerProperty::ROTATION_MATRIX));
}

void MeshBakeKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t i = thread.dispatchThreadId.x;
    if (i >= count_) {
        return;
    }
    const glm::vec4 tangent = source_.read<glm::vec4>(i, TANGENT_OFFSET);
    baked_[i] = {glm::vec3(transform_ * glm::vec4(source_.read<glm::vec3>(i, 0), 1.0f)),
                 rotation_ * source_.read<glm::vec3>(i, NORMAL_OFFSET),
                 glm::vec4(rotation_ * glm::vec3(tangent), tangent.w)};
}

} // namespace PlumoGroomingTool
