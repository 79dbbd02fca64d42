#pragma once

#include <memory>

namespace engine {
class Texture2D;
}

namespace PlumoGroomingTool {

/// Wind on the fur. The drying tool writes the heading, strength and gust frequency while it blows.
class WindProperties {
public:
    /// Name of the texture resource used when `windTex` is not set.
    static constexpr const char* kDefaultWindTexture = "WindTexProceduralFur";

    float gustFrequency = 0.2f;        ///< "WindGust"
    float windStrength = 0.002f;       ///< "WindStrength"
    float windDirectionDegree = 90.0f; ///< heading about the vertical axis: 0 blows along +z, 90 along +x
    std::shared_ptr<engine::Texture2D> windTex; ///< wind distortion texture

    /// `windTex`, loading the texture resource "WindTexProceduralFur" into it when none is set.
    std::shared_ptr<engine::Texture2D> getWindTexture();
};

} // namespace PlumoGroomingTool
