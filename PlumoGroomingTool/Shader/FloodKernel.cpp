/*
 * Applies the current brush to a whole layer of records, without any distance falloff. `bind`
 * reads the brush and buffers once, then each thread updates the groom and strand that share its
 * index, so threads do not write each other's records.
 */
#include "PlumoGroomingTool/Shader/FloodKernel.h"

#include "PlumoGroomingTool/Shader/FurCreatorProperty.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>

namespace PlumoGroomingTool {

FloodKernel::FloodKernel()
    : ComputeKernel(std::string(FurCreatorProperty::FLOOD_KERNEL), {CSThread::GROUP_SIZE_EDITOR, 1, 1}) {}

void FloodKernel::bind(engine::KernelBindings& bindings) {
    using P = FurCreatorProperty;
    brush_ = GroomBrush::fromBindings(bindings);
    isHairStrand_ = bindings.isKeywordEnabled(P::IS_HAIR_STRAND);
    strands_ = bindings.buffer<HairStrandStruct>(P::STRAND_PROPERTIES);
    grooms_ = bindings.buffer<StrandGroomStruct>(P::STRAND_GROOMS_BUFFER);
    sourceMesh_ = bindings.buffer<const MeshProperties>(P::SOURCE_MESH);
    // The view is not kept, as `execute` reads no sums.
    bindings.buffer<const int>(P::SMOOTH_SUM_BUFFER);
    const auto requested =
        static_cast<std::size_t>(std::max(bindings.getInt(P::CURRENT_LAYER_STRANDS_COUNT), 0));
    // One index addresses both strands and grooms, so the shorter buffer limits the count.
    count_ = std::min({requested, strands_.size(), grooms_.size()});
}

void FloodKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t i = thread.dispatchThreadId.x;
    if (i >= count_) {
        return;
    }
    StrandGroomStruct groom = grooms_[i];
    // A negative brush type skips the painting but not the derivation below, which then rebuilds
    // the strand from its stored groom. A record without a valid root is treated the same way.
    if (brush_.brushMenuType >= 0) {
        const GroomBrush::Root root = GroomBrush::rootOf(strands_[i], sourceMesh_);
        if (root.valid) {
            groom = brush_.apply(groom, 1.0f, root);
            grooms_[i] = groom;
        }
    }
    strands_[i] = brush_.derive(groom, strands_[i], isHairStrand_);
}

} // namespace PlumoGroomingTool
