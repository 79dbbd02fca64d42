/*
 * Keeps a list of keys sorted by time and evaluates the curve through them. All keys enter through
 * addKey, which holds the order and the rule of one key per time; evaluate relies on both for its
 * binary search and for segments of non-zero length. Outside the keys the end values hold. Inside,
 * a segment is stepped, Hermite or, when a facing handle is weighted, a Bezier curve solved for
 * its parameter first.
 */
#include "engine/anim/AnimationCurve.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// With both handles at a third of the segment, the Bezier form equals the Hermite one, so an
// unweighted side can be mixed with a weighted one.
constexpr float kUnweighted = 1.0f / 3.0f;

float hermite(float u, float duration, float v0, float m0, float v1, float m1) {
    const float u2 = u * u;
    const float u3 = u2 * u;
    return (2.0f * u3 - 3.0f * u2 + 1.0f) * v0 + (u3 - 2.0f * u2 + u) * duration * m0 +
           (-2.0f * u3 + 3.0f * u2) * v1 + (u3 - u2) * duration * m1;
}

/// Cubic Bernstein polynomial of the four control values at s.
float bezier(float s, float p0, float p1, float p2, float p3) {
    const float r = 1.0f - s;
    return r * r * r * p0 + 3.0f * r * r * s * p1 + 3.0f * r * s * s * p2 + s * s * s * p3;
}

/// Solves x(s) = u on [0, 1] for the normalised time polynomial with handles at x = a and x = b. With both
/// in [0, 1] x(s) is monotonic, so Newton steps that leave the bracket fall back to bisection.
float solveBezierParameter(float u, float a, float b) {
    float lo = 0.0f;
    float hi = 1.0f;
    float s = u;
    for (int i = 0; i < 32; ++i) {
        const float error = bezier(s, 0.0f, a, b, 1.0f) - u;
        if (std::abs(error) < 1e-6f) {
            break;
        }
        (error > 0.0f ? hi : lo) = s;
        const float r = 1.0f - s;
        const float slope = 3.0f * (r * r * a + 2.0f * r * s * (b - a) + s * s * (1.0f - b));
        // A nearly flat slope would throw the step far off. Choosing `lo` fails the bracket test
        // on the next line, which forces a bisection.
        const float newton = slope > 1e-6f ? s - error / slope : lo;
        s = newton > lo && newton < hi ? newton : 0.5f * (lo + hi);
    }
    return s;
}

float evaluateSegment(const Keyframe& left, const Keyframe& right, float time) {
    // An infinite tangent on either side marks a stepped segment; it must be caught before the
    // arithmetic, which would yield infinities or NaN.
    if (std::isinf(left.outTangent) || std::isinf(right.inTangent)) {
        return left.value;
    }
    const float duration = right.time - left.time;
    const float u = (time - left.time) / duration;
    if (!left.outWeighted() && !right.inWeighted()) {
        return hermite(u, duration, left.value, left.outTangent, right.value, right.inTangent);
    }
    // Clamping keeps both time handles within [0, 1], as the solver requires. A right weight of
    // 0.25 puts its handle at x = 0.75.
    const float w0 = left.outWeighted() ? std::clamp(left.outWeight, 0.0f, 1.0f) : kUnweighted;
    const float w1 = right.inWeighted() ? std::clamp(right.inWeight, 0.0f, 1.0f) : kUnweighted;
    const float s = solveBezierParameter(u, w0, 1.0f - w1);
    return bezier(s, left.value, left.value + w0 * duration * left.outTangent,
                  right.value - w1 * duration * right.inTangent, right.value);
}

} // namespace

AnimationCurve::AnimationCurve(const std::vector<Keyframe>& keys) {
    // Keys may come unsorted; of several with the same time the first one stays.
    for (const Keyframe& key : keys) {
        addKey(key);
    }
}

AnimationCurve AnimationCurve::constant(float timeStart, float timeEnd, float value) {
    return linear(timeStart, value, timeEnd, value);
}

AnimationCurve AnimationCurve::linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    if (timeStart == timeEnd) {
        return AnimationCurve({Keyframe{timeStart, valueStart}});
    }
    // From (0, 0) to (2, 10) the slope is 5, and the Hermite segment with it on both inner sides
    // is the straight line: 5 at time 1.
    const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    return AnimationCurve(
        {Keyframe{timeStart, valueStart, 0.0f, slope}, Keyframe{timeEnd, valueEnd, slope, 0.0f}});
}

AnimationCurve AnimationCurve::easeInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    if (timeStart == timeEnd) {
        return AnimationCurve({Keyframe{timeStart, valueStart}});
    }
    return AnimationCurve({Keyframe{timeStart, valueStart}, Keyframe{timeEnd, valueEnd}});
}

int AnimationCurve::addKey(const Keyframe& key) {
    // A NaN time compares false with everything and would break the sorted order.
    if (!std::isfinite(key.time)) {
        Log::warning(
            fmt::format("AnimationCurve: a key needs a finite time, got {}; the key is ignored.", key.time));
        return -1;
    }
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                                     [](const Keyframe& k, float time) { return k.time < time; });
    if (at != keys_.end() && at->time == key.time) {
        Log::warning(fmt::format("AnimationCurve: a key already exists at time {}; the new key is ignored.",
                                 key.time));
        return -1;
    }
    const auto index = at - keys_.begin();
    // Inserting moves later keys up by one, so indices returned earlier for them no longer match.
    keys_.insert(at, key);
    return static_cast<int>(index);
}

float AnimationCurve::evaluate(float time) const {
    if (keys_.empty()) {
        return 0.0f;
    }
    // Written so that NaN also takes the first value.
    if (!(time > keys_.front().time)) {
        return keys_.front().value;
    }
    if (time >= keys_.back().time) {
        return keys_.back().value;
    }
    // The returns above leave a time strictly between the first and last keys, so `right` always
    // has a key before it. A time exactly on an inner key starts the segment to its right.
    const auto right = std::upper_bound(keys_.begin(), keys_.end(), time,
                                        [](float t, const Keyframe& k) { return t < k.time; });
    return evaluateSegment(*(right - 1), *right, time);
}

} // namespace engine
