/*
 * Binds a raw vertex buffer for writing once its stride proves usable; otherwise fails the
 * dispatch and leaves a count of 0.
 */
#include "PlumoGroomingTool/Shader/RawVertexWriter.h"

#include <fmt/format.h>

namespace PlumoGroomingTool {

RawVertexWriter::RawVertexWriter(engine::KernelBindings& bindings, int id, int stride, int recordSize) {
    if (stride <= 0 || stride % 4 != 0 || stride < recordSize) {
        bindings.fail(fmt::format("vertex stride {} cannot hold a vertex of {} bytes", stride, recordSize));
        return;
    }
    words_ = bindings.buffer<float>(id);
    strideWords_ = static_cast<std::size_t>(stride) / 4;
    // Rounds down, so a partial last record is not counted.
    count_ = words_.size() / strideWords_;
}

} // namespace PlumoGroomingTool
