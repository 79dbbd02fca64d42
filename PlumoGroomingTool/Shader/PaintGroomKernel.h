#pragma once

#include "PlumoGroomingTool/Shader/FurCreatorProperty.h"
#include "PlumoGroomingTool/Shader/GroomBrush.h"
#include "engine/gpu/ComputeKernel.h"

#include <span>

namespace PlumoGroomingTool {

/// Kernel "PaintGroomKernel" of "FurCreatorCompute": one brush dab on the first "currentLayerStrandsCount"
/// records of a layer or clump level. With keyword "PAINT_GROOM" and a brush kind ("brushMenuType" ≥ 0), each
/// groom record ("strandGroomsBuffer") whose root lies under the brush gets the brush's change
/// (`GroomBrush`); the smoothing brush instead appends (record, weight) to "smoothIndicesAndFalloffs" (at
/// most its capacity) and adds the weighted values to "smoothSumBuffer" (element 0 counts the entries). Then
/// every record's strand ("strandProperties") is derived again from its groom. One thread per record, groups
/// of 512.
class PaintGroomKernel : public engine::ComputeKernel {
public:
    PaintGroomKernel();
    /// Resolves the dispatch's values, keywords and buffers (main thread).
    void bind(engine::KernelBindings& bindings) override;
    /// One invocation: the record (or entry) of its thread id.
    void execute(const engine::KernelThread& thread) const override;

private:
    GroomBrush brush_;
    bool paint_ = false;
    bool smoothing_ = false;
    bool isHairStrand_ = true;
    std::size_t count_ = 0;
    std::span<HairStrandStruct> strands_;
    std::span<StrandGroomStruct> grooms_;
    std::span<const MeshProperties> sourceMesh_;
    std::span<int> sums_;
    engine::AppendBufferView<SmoothEntry> smoothList_;
};

} // namespace PlumoGroomingTool
