#pragma once

#include <memory>

namespace engine {
class Texture2D;
}

namespace PlumoGroomingTool {

/// The fur's wind distortion texture "WindTexProceduralFur": smooth, tiling noise in red and green around
/// 0.5, so the wind's heading wanders a little from place to place and over time.
class WindTexture {
public:
    /// A new texture of `size` × `size` pixels; the same size gives the same texture.
    static std::shared_ptr<engine::Texture2D> generate(int size = 64);
    /// Registers the texture resource unless the application has one under that name (`registerFurMaterials`
    /// calls it).
    static void registerResource();
};

} // namespace PlumoGroomingTool
