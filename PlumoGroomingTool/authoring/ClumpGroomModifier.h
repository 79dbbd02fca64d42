#pragma once

#include "PlumoGroomingTool/authoring/StrandGroom.h"
#include "PlumoGroomingTool/authoring/StrandGroomStruct.h"
#include "PlumoGroomingTool/runtime/RecordReadback.h"
#include "PlumoGroomingTool/runtime/SharedArray.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/gpu/ComputeBuffer.h"

#include <memory>
#include <string>

namespace PlumoGroomingTool {

/// The groom of one clump level of a groom layer: one groom per clump guide, in the order of the guides.
class ClumpGroomModifier {
public:
    /// The defaults: spacing 0.05, the default attraction curve, no grooms, a new `id`.
    ClumpGroomModifier();
    ~ClumpGroomModifier();
    ClumpGroomModifier(const ClumpGroomModifier&) = delete;
    ClumpGroomModifier& operator=(const ClumpGroomModifier&) = delete;

    /// Spacing of this level's clump guides.
    float clumpsSpacing = 0.05f;
    /// How strongly strands are pulled to their guide along their length.
    engine::AnimationCurve attractionCurve;
    /// One groom per clump guide of this level.
    SharedArray<StrandGroom> strandsGroom;
    /// `StrandGroomStruct` records of `strandsGroom`.
    engine::ComputeBuffer clumpGroomBuffer;
    /// The buffer must be rebuilt.
    bool needsUpdate = false;
    /// Last checksum of the curve (−1: none yet).
    float curveSum = -1.0f;
    /// Stable identity used by the undo history.
    std::string id;

    /// The default attraction curve: from 1 at the root down to 0 at the tip.
    static engine::AnimationCurve defaultAttractionCurve();
    /// The first call stores `sum` and returns true; later calls return whether `sum` equals the stored one
    /// and store `sum`.
    bool isSameCurve(float sum);
    /// When `needsUpdate` is set and there are grooms: clears it and uploads the grooms into a new buffer.
    void update();
    /// Starts the readback of the buffer into `strandsGroom` (nothing without a buffer).
    void copyValuesFromComputeBufferToNativeObject();
    /// Blocks until a running readback conversion has published its array.
    void waitForReadback() { readback_.wait(); }
    /// Releases the buffer.
    void disposeBuffer();
    /// A new level with the same spacing, curve, grooms and checksum and `needsUpdate` set; the copy and this
    /// level both get one new `id`.
    std::shared_ptr<ClumpGroomModifier> Clone();
    ///@{
    /// The spacing last seen by the authoring interface (taken from `clumpsSpacing` on first use).
    float TempClumpSpacing();
    /// Stores the spacing seen by the authoring interface.
    void setTempClumpSpacing(float value) { tempClumpsSpacing_ = value; }
    ///@}
    /// Whether the remembered spacing differs from `clumpsSpacing` (the host's undo changed it).
    bool isDistanceBetweenClumpsUndoPerformed();

private:
    float tempClumpsSpacing_ = -1.0f;
    RecordReadback<StrandGroomStruct, StrandGroom> readback_;
};

} // namespace PlumoGroomingTool
