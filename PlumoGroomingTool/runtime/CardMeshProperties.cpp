/*
 * Holds the shape settings of a strand card plus two pieces of edit state, a pending row count and
 * the last shape-curve sum. Both start at -1, which stands for not set yet.
 */
#include "PlumoGroomingTool/runtime/CardMeshProperties.h"

namespace PlumoGroomingTool {

int CardMeshProperties::TempSubdivisionsY() {
    if (tempCardSubdivisionsY_ == -1) {
        tempCardSubdivisionsY_ = cardSubdivisionsY;
    }
    return tempCardSubdivisionsY_;
}

bool CardMeshProperties::isSameCurve(float sum) {
    if (curveSum_ < 0.0f) {
        curveSum_ = sum;
        return true;
    }
    const bool same = curveSum_ == sum;
    curveSum_ = sum;
    return same;
}

CardMeshProperties CardMeshProperties::Clone() const {
    CardMeshProperties copy;
    copy.cardSubdivisionsX = cardSubdivisionsX;
    copy.curveSum_ = curveSum_;
    copy.shapeCurve = shapeCurve; // curves are values: these are new curves with the same keys
    copy.moveCurve = moveCurve;
    // Only the pending value carries the row count over: cloning a card with cardSubdivisionsY 7
    // gives a copy whose TempSubdivisionsY() is 7 while its getCardMeshVerticesY() is still 5.
    copy.tempCardSubdivisionsY_ = cardSubdivisionsY;
    return copy;
}

engine::AnimationCurve CardMeshProperties::defaultShapeCurve() {
    using engine::Keyframe;
    using engine::WeightedMode;
    return engine::AnimationCurve({
        Keyframe{0.0f, 1.0f, -0.007165052f, -0.007165052f, 0.0f, 0.6583334f, WeightedMode::Both},
        Keyframe{1.0f, 0.0f, -16.49596f, -16.49596f, 0.05833334f, 0.0f, WeightedMode::Both},
    });
}

} // namespace PlumoGroomingTool
