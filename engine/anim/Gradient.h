#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace engine {

/// A colour key of a `Gradient`.
struct GradientColorKey {
    glm::vec3 color{1.0f};
    float time = 0.0f;
};

/// An alpha key of a `Gradient`.
struct GradientAlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;
};

/// How a `Gradient` reads between keys.
enum class GradientMode {
    Blend, ///< linear between the neighbouring keys
    Fixed, ///< the value of the first key at or after the time (a step)
};

/// A colour ramp over time: colour and alpha are keyed and evaluated independently. By default it is
/// opaque white.
class Gradient {
public:
    /// Most keys of either kind a gradient holds.
    static constexpr int kMaxKeys = 8;

    Gradient();

    /// Replaces both key lists. Keys are sorted by time; beyond `kMaxKeys` of a kind the later ones (in the
    /// given order) are dropped with a warning. An empty list reads as white or as alpha 1.
    void setKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    const std::vector<GradientColorKey>& colorKeys() const { return colorKeys_; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return alphaKeys_; }

    GradientMode mode() const { return mode_; }
    void setMode(GradientMode mode) { mode_ = mode; }

    /// Colour (rgb) and alpha (a) at `time`; outside the keys the first or last key holds.
    glm::vec4 evaluate(float time) const;

private:
    std::vector<GradientColorKey> colorKeys_;
    std::vector<GradientAlphaKey> alphaKeys_;
    GradientMode mode_ = GradientMode::Blend;
};

} // namespace engine
