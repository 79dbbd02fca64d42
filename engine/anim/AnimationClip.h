#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <span>
#include <string>
#include <vector>

namespace engine {

/// What an animation channel drives on its target.
enum class AnimationPath {
    Translation,      ///< the local position (3 numbers)
    Rotation,         ///< the local rotation as a quaternion (x, y, z, w)
    Scale,            ///< the local scale (3 numbers)
    BlendShapeWeights ///< the weights of the target's blend shapes, 100 = in full (one number per shape)
};

/// How a channel's value runs from one key to the next.
enum class AnimationInterpolation {
    Step,       ///< holds the earlier key's value
    Linear,     ///< straight lines; rotations along the shortest arc (spherical)
    CubicSpline ///< Hermite segments from each key's in- and out-tangent
};

/// Keyed animation of the placement and blend-shape weights of a hierarchy's objects, in our space. A
/// channel names its target by index; an `AnimationPlayer` maps the indices to objects.
class AnimationClip {
public:
    /// One animated property of one target.
    struct Channel {
        int target = -1;
        AnimationPath path = AnimationPath::Translation;
        AnimationInterpolation interpolation = AnimationInterpolation::Linear;
        /// Key times in seconds, increasing.
        std::vector<float> times;
        /// `components` numbers per key; cubic-spline keys hold in-tangent, value and out-tangent in turn
        /// (3 × `components` numbers). Tangents are per second.
        std::vector<float> values;
        int components = 3;

        /// The value at `time` into `out` (`components` numbers): before the first key the first value,
        /// after the last key the last one. Rotations come out normalised.
        void sample(float time, std::span<float> out) const;
    };

    std::string name;
    std::vector<Channel> channels;

    /// The time of the last key of any channel (0 without keys).
    float duration() const;
};

} // namespace engine
