/*
 * Samples keyed animation channels and measures how long a clip runs. Sampling finds the two keys
 * around the time, turns the time into a fraction of the gap between them, and blends by the
 * channel's interpolation; rotations that are blended pass through a normalising step on the way
 * out. It keeps no state between calls, so times may be asked for in any order.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>

namespace engine {
namespace {

// Keys store x, y, z, w, but the glm constructor takes w first.
glm::quat quatAt(const float* v) {
    return {v[3], v[0], v[1], v[2]};
}

void writeQuat(const glm::quat& q, std::span<float> out) {
    const float length = glm::length(q);
    // A zero quaternion has no direction to normalise, so it becomes the identity instead of
    // dividing by zero.
    const glm::quat n = length > 0.0f ? q / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    out[0] = n.x;
    out[1] = n.y;
    out[2] = n.z;
    out[3] = n.w;
}

} // namespace

void AnimationClip::Channel::sample(float time, std::span<float> out) const {
    const auto n = static_cast<std::size_t>(components);
    // For three components a cubic key takes 9 numbers with its value in the middle, so the value
    // of key 2 starts at 2 × 9 + 3 = 21.
    const std::size_t stride = interpolation == AnimationInterpolation::CubicSpline ? 3 * n : n;
    const std::size_t offset = interpolation == AnimationInterpolation::CubicSpline ? n : 0;
    const bool rotation = path == AnimationPath::Rotation && n == 4;
    auto value = [&](std::size_t key) { return values.data() + key * stride + offset; };
    // On missing keys or short arrays `out` is left untouched, so the caller's earlier contents
    // remain.
    if (times.empty() || values.size() < times.size() * stride || out.size() < n) {
        return;
    }
    const auto next =
        static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    if (next == 0 || next == times.size()) {
        const float* v = value(next == 0 ? 0 : times.size() - 1);
        std::copy_n(v, n, out.begin());
        return;
    }
    const std::size_t key = next - 1;
    const float span = times[next] - times[key];
    const float t = span > 0.0f ? (time - times[key]) / span : 0.0f;
    const float* a = value(key);
    const float* b = value(next);
    switch (interpolation) {
    case AnimationInterpolation::Step:
        std::copy_n(a, n, out.begin());
        return;
    case AnimationInterpolation::Linear:
        if (rotation) {
            writeQuat(glm::slerp(quatAt(a), quatAt(b), t), out);
            return;
        }
        for (std::size_t c = 0; c < n; ++c) {
            out[c] = a[c] + (b[c] - a[c]) * t;
        }
        return;
    case AnimationInterpolation::CubicSpline: {
        const float* outTangent = a + n; // of the earlier key
        const float* inTangent = b - n;  // of the later key
        const float t2 = t * t;
        const float t3 = t2 * t;
        const float h00 = 2.0f * t3 - 3.0f * t2 + 1.0f;
        // Tangents are per second while t runs from 0 to 1, so they are scaled by the segment's
        // length.
        const float h10 = (t3 - 2.0f * t2 + t) * span;
        const float h01 = -2.0f * t3 + 3.0f * t2;
        const float h11 = (t3 - t2) * span;
        for (std::size_t c = 0; c < n; ++c) {
            out[c] = h00 * a[c] + h10 * outTangent[c] + h01 * b[c] + h11 * inTangent[c];
        }
        if (rotation) {
            writeQuat(quatAt(out.data()), out);
        }
        return;
    }
    }
}

float AnimationClip::duration() const {
    float last = 0.0f;
    for (const Channel& channel : channels) {
        if (!channel.times.empty()) {
            last = std::max(last, channel.times.back());
        }
    }
    return last;
}

} // namespace engine
