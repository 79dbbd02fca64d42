#pragma once

#include "PlumoGroomingTool/Shader/GroomBrush.h"
#include "engine/gpu/ComputeKernel.h"

#include <span>

namespace PlumoGroomingTool {

/// Kernel "FloodKernel" of "FurCreatorCompute": the brush kind "brushMenuType" applied at full weight to the
/// first "currentLayerStrandsCount" records of a layer or clump level, each strand derived again from its
/// groom. The direction brushes comb along the last dab's stroke ("mouseHitPoint" −
/// "previousMouseHitPoint"), the attract brush toward "clickStartHitPoint"; the smoothing brush, which needs
/// a dab's neighbourhood, changes nothing. One thread per record, groups of 512.
class FloodKernel : public engine::ComputeKernel {
public:
    FloodKernel();
    /// Resolves the dispatch's values, keywords and buffers (main thread).
    void bind(engine::KernelBindings& bindings) override;
    /// One invocation: the record (or entry) of its thread id.
    void execute(const engine::KernelThread& thread) const override;

private:
    GroomBrush brush_;
    bool isHairStrand_ = true;
    std::size_t count_ = 0;
    std::span<HairStrandStruct> strands_;
    std::span<StrandGroomStruct> grooms_;
    std::span<const MeshProperties> sourceMesh_;
};

} // namespace PlumoGroomingTool
