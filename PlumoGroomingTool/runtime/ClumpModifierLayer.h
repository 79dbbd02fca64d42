#pragma once

#include "PlumoGroomingTool/runtime/HairStrand.h"
#include "PlumoGroomingTool/runtime/RecordReadback.h"
#include "PlumoGroomingTool/runtime/SharedArray.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/gpu/ComputeBuffer.h"

#include <memory>

namespace engine {
class ComputeShader;
}

namespace PlumoGroomingTool {

/// One clump level of a fur layer: clump guides that pull neighbouring strands (or the guides of the next
/// finer level) together.
class ClumpModifierLayer {
public:
    ClumpModifierLayer();
    ClumpModifierLayer(const ClumpModifierLayer&) = delete;
    ClumpModifierLayer& operator=(const ClumpModifierLayer&) = delete;

    /// The clump guides, placed and groomed like strands.
    SharedArray<HairStrand> clumps;
    /// Attraction strength along the strand, sampled over [0, 1).
    engine::AnimationCurve attractionCurve;
    /// One `HairStrandStruct` per clump; none for a level without clumps.
    engine::ComputeBuffer clumpsBuffer;
    /// (cardSubdivisionsY + 1) points of 16 bytes per clump, written by the clump kernel.
    engine::ComputeBuffer clumpsPositionBuffer;
    /// cardSubdivisionsY + 1 floats: the attraction curve sampled per card row.
    engine::ComputeBuffer clumpAttractionBuffer;

    /// Uploads the clumps into a new clump buffer and drops the point and attraction buffers; nothing for a
    /// level without clumps.
    void recreateClumpBuffer();
    /// Makes the attraction buffer with `attractionPointsCount` floats.
    void createClumpAttractionBuffer(int attractionPointsCount);
    /// Fills the attraction buffer, when it exists: entry i of n is `attractionCurve` at i / n.
    void updateClumpAttractionBuffer();
    /// Releases the point and attraction buffers (a released buffer counts as none).
    void disposePositionAndAttractionBuffers();
    /// Runs the clump kernel for a parent (first) level: its points from its clumps and the baked source
    /// mesh. Skipped when the level has no clump buffer.
    void dispatchParentClumpKernel(engine::ComputeShader& computeShader, int updateClumpsKernel,
                                   const engine::ComputeBuffer& sourceMesh, int cardSubdivisionsY);
    /// Runs the clump kernel for a child level, whose guides follow the points and attraction samples of
    /// `parent`. Skipped when the level has no clump buffer.
    void dispatchChildClumpKernel(engine::ComputeShader& computeShader, int updateClumpsKernel,
                                  const ClumpModifierLayer& parent, int cardSubdivisionsY);
    /// Starts the readback of the clump buffer into `clumps`.
    void copyFromComputeBufferToNativeObject();
    /// Blocks until a running readback conversion has published its array.
    void waitForReadback() { readback_.wait(); }
    /// Nothing: the readback converts on its own.
    void convertNativeArrayToStructs() {}
    /// Releases every buffer.
    void dispose();
    /// A new level sharing the clumps array, with the same attraction curve and no buffers.
    std::shared_ptr<ClumpModifierLayer> Clone() const;

private:
    /// Makes the point buffer for `pointsCount` points when it is missing.
    void ensurePositionBuffer(int pointsCount);

    RecordReadback<HairStrandStruct, HairStrand> readback_;
};

} // namespace PlumoGroomingTool
