/*
 * Computes the centre-line points of clump guides, one point per thread. `bind` resolves the
 * buffers and limits the point count to what they can hold, so `execute` can index guides and
 * output without further checks. Each point comes from the guide's `StrandShape` and, for a child
 * level, is pulled toward the parent's points, which must therefore already be written.
 */
#include "PlumoGroomingTool/Shader/UpdateClumpsPositionKernel.h"

#include "PlumoGroomingTool/Shader/ProceduralFurProperty.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>
#include <cmath>

namespace PlumoGroomingTool {

UpdateClumpsPositionKernel::UpdateClumpsPositionKernel()
    : ComputeKernel(std::string(ShaderID::UPDATE_CLUMPS_POSITION_KERNEL), {CSThread::GROUP_SIZE, 1, 1}) {}

void UpdateClumpsPositionKernel::bind(engine::KernelBindings& bindings) {
    placement_ = FurPlacement::fromBindings(bindings);
    sourceMesh_ = bindings.buffer<const MeshProperties>(ShaderID::SOURCE_MESH);
    clumps_ = bindings.buffer<const HairStrandStruct>(ProceduralFurProperty::CLUMPS_BUFFER);
    points_ = bindings.buffer<glm::vec4>(ShaderID::CLUMP_POINTS_POSITION);
    isChild_ = bindings.isKeywordEnabled(ProceduralFurProperty::IS_CHILD_CLUMP);
    // Cleared first so that a level without a parent keeps no spans from an earlier bind.
    parentPoints_ = {};
    parentAttraction_ = {};
    if (isChild_) {
        parentPoints_ = bindings.buffer<const glm::vec4>(ProceduralFurProperty::PARENT_CLUMP_POINTS_POSITION);
        parentAttraction_ = bindings.buffer<const float>(ShaderID::CLUMP_ATTRACTION_CURVE);
    }
    rows_ = bindings.getInt(ShaderID::CLUMP_Y_COORDINATES);
    if (rows_ <= 0) {
        bindings.fail("\"clumpYCoordinates\" must be at least 1");
        return;
    }
    const auto points = static_cast<std::size_t>(
        std::max(std::lround(bindings.getFloat(ProceduralFurProperty::CLUMP_POINTS_COUNT)), 0L));
    // With 1000 points requested, room for 960 and 100 guides of 8 rows, 800 are written, which
    // keeps `p / rows` inside the guide buffer.
    count_ = std::min({points, points_.size(), clumps_.size() * static_cast<std::size_t>(rows_)});
}

void UpdateClumpsPositionKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t p = thread.dispatchThreadId.x;
    if (p >= count_) {
        return;
    }
    const auto rows = static_cast<std::size_t>(rows_);
    const HairStrandStruct& guide = clumps_[p / rows];
    // With 8 rows, p = 19 is row 3 of guide 2, at t = 3/7; a single row sits at the root, avoiding
    // a division by zero.
    const int row = static_cast<int>(p % rows);
    const float t = rows > 1 ? static_cast<float>(row) / static_cast<float>(rows - 1) : 0.0f;
    const StrandShape shape(guide, sourceMesh_, placement_);
    glm::vec3 point = shape.point(t);
    if (isChild_) {
        point = StrandShape::pullTowardGuide(point, parentPoints_, parentAttraction_, rows_,
                                             guide.clumpIndices, row, t, guide.clumpMask);
    }
    // `pullTowardGuide` multiplies its weight by this w, so a guide with 0 here pulls nothing that
    // follows it.
    points_[p] = glm::vec4(point, shape.valid() && shape.visible() ? 1.0f : 0.0f);
}

} // namespace PlumoGroomingTool
