#pragma once

namespace engine {

/// Which sides of a key use their weight; the numeric values are stable (curve fingerprints add them up).
enum class WeightedMode { None = 0, In = 1, Out = 2, Both = 3 };

/// One key of an `AnimationCurve`. Tangents are slopes (value per time unit); an infinite tangent makes the
/// segment on that side a step. A weight is the length of the Bézier handle on that side as a fraction of
/// the segment's duration (clamped to [0, 1]), used only when `weightedMode` includes the side.
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
    float inWeight = 1.0f / 3.0f;
    float outWeight = 1.0f / 3.0f;
    WeightedMode weightedMode = WeightedMode::None;

    /// True when the incoming side uses `inWeight`.
    bool inWeighted() const { return weightedMode == WeightedMode::In || weightedMode == WeightedMode::Both; }
    /// True when the outgoing side uses `outWeight`.
    bool outWeighted() const {
        return weightedMode == WeightedMode::Out || weightedMode == WeightedMode::Both;
    }
};

} // namespace engine
