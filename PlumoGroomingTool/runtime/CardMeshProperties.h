#pragma once

#include "engine/anim/AnimationCurve.h"

namespace PlumoGroomingTool {

/// The flat card every strand of a fur layer is drawn with.
class CardMeshProperties {
public:
    /// Last row count seen by the editor's redo watcher.
    int RedoWatcherCardSubdivisionsY = 0;
    /// Quads across the card width.
    int cardSubdivisionsX = 1;
    /// Quads along the strand; the card has `cardSubdivisionsY` + 1 rows.
    int cardSubdivisionsY = 4;
    /// Width of the card along the strand (multiplier at height 0…1): full at the root, nothing at the tip.
    engine::AnimationCurve shapeCurve = defaultShapeCurve();
    /// How much each row moves (written into the card's vertex colour).
    engine::AnimationCurve moveCurve = engine::AnimationCurve::linear(0.0f, 0.0f, 1.0f, 1.0f);

    ///@{
    /// The pending row count while it is edited; the first read takes `cardSubdivisionsY` when none is set.
    int TempSubdivisionsY();
    void setTempSubdivisionsY(int value) { tempCardSubdivisionsY_ = value; }
    ///@}

    /// Whether the shape-curve fingerprint `sum` equals the last one seen (true for the first); stores it.
    bool isSameCurve(float sum);
    /// Rows of the card: `cardSubdivisionsY` + 1.
    int getCardMeshVerticesY() const { return cardSubdivisionsY + 1; }
    /// A copy with `cardSubdivisionsX`, the curve fingerprint and both curves; this card's row count becomes
    /// the copy's pending value while the copy's own `cardSubdivisionsY` keeps its construction value.
    CardMeshProperties Clone() const;

    /// The construction shape: weighted keys (0, 1) and (1, 0), falling steeply only near the tip.
    static engine::AnimationCurve defaultShapeCurve();

private:
    int tempCardSubdivisionsY_ = -1;
    float curveSum_ = -1.0f;
};

} // namespace PlumoGroomingTool
