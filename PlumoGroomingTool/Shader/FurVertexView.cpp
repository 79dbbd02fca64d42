#include "PlumoGroomingTool/Shader/FurVertexView.h"

#include "PlumoGroomingTool/runtime/MeshBufferData.h"

#include <fmt/format.h>

namespace PlumoGroomingTool {

FurVertexView::FurVertexView(engine::KernelBindings& bindings, int id, int stride) {
    constexpr int leading = static_cast<int>(offsetof(MeshBufferData, tangents) + sizeof(glm::vec4));
    if (stride < leading || stride % 4 != 0) {
        bindings.fail(fmt::format("fur mesh vertex stride {} is not a multiple of 4 of at least {} bytes",
                                  stride, leading));
        return;
    }
    words_ = bindings.buffer<float>(id);
    strideWords_ = static_cast<std::size_t>(stride) / 4;
    count_ = words_.size() / strideWords_;
}

glm::vec3 FurVertexView::position(std::size_t vertex) const {
    return read<glm::vec3>(vertex, offsetof(MeshBufferData, vertices));
}

void FurVertexView::setPosition(std::size_t vertex, const glm::vec3& position) const {
    write(vertex, offsetof(MeshBufferData, vertices), position);
}

void FurVertexView::setNormal(std::size_t vertex, const glm::vec3& normal) const {
    write(vertex, offsetof(MeshBufferData, normals), normal);
}

void FurVertexView::setTangent(std::size_t vertex, const glm::vec4& tangent) const {
    write(vertex, offsetof(MeshBufferData, tangents), tangent);
}

} // namespace PlumoGroomingTool
