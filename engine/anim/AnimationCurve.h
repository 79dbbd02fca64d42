#pragma once

#include "engine/anim/Keyframe.h"

#include <vector>

namespace engine {

/// A float function of time defined by keys. Between two keys it is a cubic segment built from the left
/// key's outgoing and the right key's incoming tangent: a Hermite segment when neither of those sides is
/// weighted, otherwise a Bézier segment whose handle lengths are the weights (1/3 for an unweighted side).
/// Outside the keys the curve holds the first or last value; one key gives a constant, no key gives 0.
class AnimationCurve {
public:
    AnimationCurve() = default;
    /// A curve of the given keys (in any order), added one by one as by `addKey`.
    explicit AnimationCurve(const std::vector<Keyframe>& keys);

    /// Two flat keys holding `value` from `timeStart` to `timeEnd`.
    static AnimationCurve constant(float timeStart, float timeEnd, float value);
    /// A straight line through two keys; equal times give one key of `valueStart`.
    static AnimationCurve linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    /// Two keys with flat tangents: eases out of the first and into the second.
    static AnimationCurve easeInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

    /// Inserts a key in time order and returns its index. A key at a time that already has one is
    /// refused with a warning (returns -1), as is a key with a time that is not finite.
    int addKey(const Keyframe& key);
    /// The keys, sorted by time.
    const std::vector<Keyframe>& keys() const { return keys_; }
    /// Number of keys.
    int length() const { return static_cast<int>(keys_.size()); }

    /// The curve's value at `time`.
    float evaluate(float time) const;

private:
    std::vector<Keyframe> keys_;
};

} // namespace engine
