/*
 * Uploads the clump guides of one level to the GPU and runs the kernel that turns them into points
 * along each clump. The order matters: recreateClumpBuffer comes first and drops the derived
 * buffers, then the attraction buffer is created and filled, then the levels are dispatched from
 * parent to child. A child dispatch reads the point and attraction buffers of its parent, so those
 * must already exist and be filled. Guides changed on the GPU come back into the clumps array
 * through the readback.
 */
#include "PlumoGroomingTool/runtime/ClumpModifierLayer.h"

#include "PlumoGroomingTool/Shader/ProceduralFurProperty.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/ComputeShader.h"

#include <algorithm>
#include <glm/vec4.hpp>
#include <string_view>
#include <vector>

namespace PlumoGroomingTool {
namespace {

using P = ProceduralFurProperty;
const int IS_CHILD_CLUMP_KERNEL = engine::ShaderProperty::id("isChildClumpKernel");

} // namespace

ClumpModifierLayer::ClumpModifierLayer()
    : readback_(&HairStrandStruct::convertToObject,
                "GPU readback error detected for Clumps in FurContainer.") {}

void ClumpModifierLayer::recreateClumpBuffer() {
    // The array is fetched once, so the empty check and the upload work on the same guides. An
    // empty level returns before the release and keeps the buffers it has.
    const auto guides = clumps.get();
    if (guides->empty()) {
        return;
    }
    clumpsBuffer.release();
    clumpsBuffer = HairStrandStruct::createBuffer(*guides);
    // The point buffer is sized by the clump count, and ensurePositionBuffer does not resize an
    // existing one, so it has to go when the clumps change. The attraction buffer goes with it and
    // must be created and filled again before a child level reads it.
    disposePositionAndAttractionBuffers();
}

void ClumpModifierLayer::createClumpAttractionBuffer(int attractionPointsCount) {
    clumpAttractionBuffer.release();
    clumpAttractionBuffer =
        engine::ComputeBuffer(static_cast<std::size_t>(std::max(attractionPointsCount, 0)), sizeof(float));
}

void ClumpModifierLayer::updateClumpAttractionBuffer() {
    if (!clumpAttractionBuffer.isValid()) {
        return;
    }
    std::vector<float> samples(clumpAttractionBuffer.count());
    const float n = static_cast<float>(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Dividing by n rather than n - 1 means the curve's end is not sampled: 5 entries read it
        // at 0, 0.2, 0.4, 0.6 and 0.8.
        samples[i] = attractionCurve.evaluate(static_cast<float>(i) / n);
    }
    clumpAttractionBuffer.setData(samples);
}

void ClumpModifierLayer::disposePositionAndAttractionBuffers() {
    clumpsPositionBuffer.release();
    clumpAttractionBuffer.release();
}

void ClumpModifierLayer::ensurePositionBuffer(int pointsCount) {
    // Only existence is tested, not size. After a change of the card's row count,
    // disposePositionAndAttractionBuffers must run before the next dispatch.
    if (!clumpsPositionBuffer.isValid()) {
        clumpsPositionBuffer =
            engine::ComputeBuffer(static_cast<std::size_t>(pointsCount), sizeof(glm::vec4));
    }
}

void ClumpModifierLayer::dispatchParentClumpKernel(engine::ComputeShader& computeShader,
                                                   int updateClumpsKernel,
                                                   const engine::ComputeBuffer& sourceMesh,
                                                   int cardSubdivisionsY) {
    if (!clumpsBuffer.isValid()) {
        return;
    }
    // One point per card row and clump: 4 subdivisions and 100 clumps give 5 * 100 = 500 points,
    // which toCsGroups covers with 2 groups of 256 threads.
    const int pointsCount = (cardSubdivisionsY + 1) * static_cast<int>(clumpsBuffer.count());
    ensurePositionBuffer(pointsCount);
    // Parent and child levels can share one shader object, so each dispatch sets the keyword for
    // its own kind instead of relying on what the previous level left.
    computeShader.disableKeyword(P::IS_CHILD_CLUMP);
    computeShader.setFloat(P::CLUMP_POINTS_COUNT, static_cast<float>(pointsCount));
    computeShader.setBuffer(updateClumpsKernel, ShaderID::SOURCE_MESH, sourceMesh);
    computeShader.setBuffer(updateClumpsKernel, ShaderID::CLUMP_POINTS_POSITION, clumpsPositionBuffer);
    computeShader.setBuffer(updateClumpsKernel, P::CLUMPS_BUFFER, clumpsBuffer);
    computeShader.setInt(ShaderID::CLUMP_Y_COORDINATES, cardSubdivisionsY + 1);
    computeShader.dispatch(updateClumpsKernel, CSThread::toCsGroups(pointsCount), 1, 1);
}

void ClumpModifierLayer::dispatchChildClumpKernel(engine::ComputeShader& computeShader,
                                                  int updateClumpsKernel, const ClumpModifierLayer& parent,
                                                  int cardSubdivisionsY) {
    if (!clumpsBuffer.isValid()) {
        return;
    }
    const int pointsCount = (cardSubdivisionsY + 1) * static_cast<int>(clumpsBuffer.count());
    computeShader.enableKeyword(P::IS_CHILD_CLUMP);
    ensurePositionBuffer(pointsCount);
    computeShader.setBool(IS_CHILD_CLUMP_KERNEL, true);
    computeShader.setInt(ShaderID::CLUMP_Y_COORDINATES, cardSubdivisionsY + 1);
    computeShader.setFloat(P::CLUMP_POINTS_COUNT, static_cast<float>(pointsCount));
    computeShader.setBuffer(updateClumpsKernel, ShaderID::CLUMP_POINTS_POSITION, clumpsPositionBuffer);
    // This buffer is first made by the parent's own dispatch, which is why the parent has to run
    // before its children.
    computeShader.setBuffer(updateClumpsKernel, P::PARENT_CLUMP_POINTS_POSITION, parent.clumpsPositionBuffer);
    computeShader.setBuffer(updateClumpsKernel, P::CLUMPS_BUFFER, clumpsBuffer);
    computeShader.setBuffer(updateClumpsKernel, ShaderID::CLUMP_ATTRACTION_CURVE,
                            parent.clumpAttractionBuffer);
    computeShader.dispatch(updateClumpsKernel, CSThread::toCsGroups(pointsCount), 1, 1);
}

void ClumpModifierLayer::copyFromComputeBufferToNativeObject() {
    readback_.request(clumpsBuffer, clumps);
}

void ClumpModifierLayer::dispose() {
    // The guides and the curve are left alone, so recreateClumpBuffer can build the level's GPU
    // data again later.
    disposePositionAndAttractionBuffers();
    clumpsBuffer.release();
}

std::shared_ptr<ClumpModifierLayer> ClumpModifierLayer::Clone() const {
    // The copy starts without a clump buffer, so its dispatches return early until
    // recreateClumpBuffer has been called on it.
    auto copy = std::make_shared<ClumpModifierLayer>();
    copy->clumps = clumps;
    copy->attractionCurve = attractionCurve;
    return copy;
}

} // namespace PlumoGroomingTool
