#pragma once

#include "PlumoGroomingTool/Shader/StrandShape.h"
#include "PlumoGroomingTool/runtime/HairStrandStruct.h"
#include "PlumoGroomingTool/runtime/MeshProperties.h"
#include "engine/gpu/ComputeKernel.h"

#include <span>

namespace PlumoGroomingTool {

/// Kernel "UpdateClumpsPositionKernel" of "ProceduralFurSetup": the guide points of one clump level. Thread
/// p < "clumpPointsCount" writes point p = c × "clumpYCoordinates" + r of "clumpPointsPosition": the world
/// position of card row r on the centre line of clump guide c ("clumpsBuffer", shaped on "sourceMesh" like a
/// strand, `StrandShape`), w = 1, or 0 for an erased guide. With "IS_CHILD_CLUMP" the point is then pulled
/// toward the same row of its parent guide (the guide's `clumpIndices` in "parentClumpPointsPosition") by the
/// parent level's attraction samples ("clumpAttractionCurve") and the guide's `clumpMask`, as strands follow
/// their guides. One thread per point, groups of 256.
class UpdateClumpsPositionKernel : public engine::ComputeKernel {
public:
    UpdateClumpsPositionKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;

private:
    FurPlacement placement_;
    std::span<const MeshProperties> sourceMesh_;
    std::span<const HairStrandStruct> clumps_;
    std::span<glm::vec4> points_;
    std::size_t count_ = 0;
    int rows_ = 0;
    bool isChild_ = false;
    std::span<const glm::vec4> parentPoints_;
    std::span<const float> parentAttraction_;
};

} // namespace PlumoGroomingTool
