/*
 * Keeps the grooms of one clump level in two places, a CPU array and a GPU buffer. `update()`
 * carries them to the GPU when a rebuild was requested, and the readback brings painted values
 * back, after which `waitForReadback()` must be called before the array is relied on.
 */
#include "PlumoGroomingTool/authoring/ClumpGroomModifier.h"

#include "PlumoGroomingTool/authoring/GroomId.h"
#include "PlumoGroomingTool/authoring/GroomLayer.h"

#include <cmath>
#include <vector>

namespace PlumoGroomingTool {

ClumpGroomModifier::ClumpGroomModifier()
    : attractionCurve(defaultAttractionCurve()), id(GroomId::create()),
      readback_(&StrandGroom::convertFromStruct, "GPU readback error detected for clumps.") {}

ClumpGroomModifier::~ClumpGroomModifier() {
    disposeBuffer();
}

engine::AnimationCurve ClumpGroomModifier::defaultAttractionCurve() {
    engine::Keyframe first{0.0f, 1.0f, 0.0059289103f, 0.0059289103f, 0.0f, 0.39782605f};
    engine::Keyframe last{1.0f, 0.0f, -0.018770225f, -0.018770225f, 0.62826085f, 0.0f};
    return engine::AnimationCurve(std::vector<engine::Keyframe>{first, last});
}

bool ClumpGroomModifier::isSameCurve(float sum) {
    const bool same = curveSum == -1.0f || curveSum == sum;
    curveSum = sum;
    return same;
}

void ClumpGroomModifier::update() {
    // Without grooms the request stays set, so the upload happens at the first call after they
    // arrive.
    if (!needsUpdate || strandsGroom.empty()) {
        return;
    }
    needsUpdate = false;
    disposeBuffer();
    clumpGroomBuffer = GroomLayer::createGroomBuffer(*strandsGroom.get());
}

void ClumpGroomModifier::copyValuesFromComputeBufferToNativeObject() {
    readback_.request(clumpGroomBuffer, strandsGroom);
}

void ClumpGroomModifier::disposeBuffer() {
    if (clumpGroomBuffer.isValid()) {
        clumpGroomBuffer.release();
    }
    clumpGroomBuffer = {};
}

std::shared_ptr<ClumpGroomModifier> ClumpGroomModifier::Clone() {
    auto copy = std::make_shared<ClumpGroomModifier>();
    copy->clumpsSpacing = clumpsSpacing;
    copy->attractionCurve = engine::AnimationCurve(attractionCurve.keys());
    // The copy starts without a buffer and gets one at its first `update()`.
    copy->needsUpdate = true;
    copy->strandsGroom = strandsGroom;
    copy->curveSum = curveSum;
    id = copy->id;
    return copy;
}

float ClumpGroomModifier::TempClumpSpacing() {
    // −1 marks a spacing not remembered yet.
    if (tempClumpsSpacing_ == -1.0f) {
        tempClumpsSpacing_ = clumpsSpacing;
    }
    return tempClumpsSpacing_;
}

bool ClumpGroomModifier::isDistanceBetweenClumpsUndoPerformed() {
    // The first call remembers the current spacing and so returns false. A remembered 0.05 against
    // a `clumpsSpacing` of 0.08 returns true.
    return std::abs(TempClumpSpacing() - clumpsSpacing) > 1e-9f;
}

} // namespace PlumoGroomingTool
