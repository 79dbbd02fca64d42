/*
 * Checks the record stride before binding a raw vertex buffer and counting its records; after a
 * failure the reader stays empty with a count of 0.
 */
#include "PlumoGroomingTool/Shader/RawVertexReader.h"

#include <fmt/format.h>

namespace PlumoGroomingTool {

engine::VertexLayout RawVertexReader::layoutOf(std::initializer_list<engine::VertexAttribute> attributes) {
    std::uint32_t mask = 0;
    for (engine::VertexAttribute attribute : attributes) {
        // A mask keeps neither the order nor repeats of the attributes.
        mask |= 1u << static_cast<int>(attribute);
    }
    return engine::VertexLayout::fromMask(mask);
}

RawVertexReader::RawVertexReader(engine::KernelBindings& bindings, int id, int stride,
                                 const engine::VertexLayout& layout) {
    if (stride <= 0 || stride % 4 != 0 || stride < layout.stride()) {
        bindings.fail(
            fmt::format("vertex stride {} cannot hold a vertex of {} bytes", stride, layout.stride()));
        return;
    }
    words_ = bindings.buffer<const float>(id);
    strideWords_ = static_cast<std::size_t>(stride) / 4;
    // A partial last record is dropped: 20 words at a stride of 24 bytes (6 words) make 3 records.
    count_ = words_.size() / strideWords_;
}

} // namespace PlumoGroomingTool
