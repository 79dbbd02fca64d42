/*
 * Copies whole vertices out of a raw buffer into typed records, without converting any value.
 * Binding limits the count to the shorter of the two buffers, and each thread then moves one
 * vertex.
 */
#include "PlumoGroomingTool/Shader/MeshBufferCopyKernel.h"

#include "PlumoGroomingTool/Shader/MeshBakerProperty.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"

#include <algorithm>

namespace PlumoGroomingTool {

namespace {

using engine::VertexAttribute;

/// The fur mesh layout, which `MeshBufferData` mirrors.
const engine::VertexLayout& furMeshLayout() {
    // The order here must match the member order of the record type, since execute reads the
    // record as one block and not attribute by attribute.
    static const engine::VertexLayout layout = RawVertexReader::layoutOf(
        {VertexAttribute::Position, VertexAttribute::Normal, VertexAttribute::Tangent, VertexAttribute::Color,
         VertexAttribute::TexCoord0, VertexAttribute::TexCoord1, VertexAttribute::TexCoord2,
         VertexAttribute::TexCoord3});
    return layout;
}

} // namespace

MeshBufferCopyKernel::MeshBufferCopyKernel()
    : ComputeKernel("CopyMeshBuffer", {CSThread::GROUP_SIZE, 1, 1}) {}

void MeshBufferCopyKernel::bind(engine::KernelBindings& bindings) {
    source_ = RawVertexReader(bindings, MeshBakerProperty::SOURCE_MESH_DATA,
                              bindings.getInt(ShaderID::VERTEX_BUFFER_STRIDE), furMeshLayout());
    copied_ = bindings.buffer<MeshBufferData>(MeshBakerProperty::COPIED_DATA);
    // Threads at or past this count do nothing, so an empty source or target copies nothing.
    count_ = std::min(source_.count(), copied_.size());
}

void MeshBufferCopyKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t i = thread.dispatchThreadId.x;
    if (i < count_) {
        // Offset 0 starts at the vertex's first byte; bytes of the stride beyond the record's size
        // are not copied.
        copied_[i] = source_.read<MeshBufferData>(i, 0);
    }
}

} // namespace PlumoGroomingTool
