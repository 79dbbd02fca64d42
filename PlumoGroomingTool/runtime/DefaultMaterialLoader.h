#pragma once

#include "engine/gpu/ShaderProperty.h"

#include <glm/vec4.hpp>
#include <memory>
#include <optional>
#include <string_view>

namespace engine {
class Material;
class Renderer;
class Texture2D;
} // namespace engine

namespace PlumoGroomingTool {

/// Chooses the fur materials of the active render pipeline and seeds them with the source object's own
/// texture and colour.
class DefaultMaterialLoader {
public:
    ///@{
    /// Source texture slots, in the order they are tried ("_BaseMap" is a loaded glTF model's colour
    /// texture); "_BaseColorMap" is also the texture slot of the high-definition fur material,
    /// "_MainColorTexture" that of the universal and built-in ones (the slot the fur program reads).
    static inline const int BASE_MAP = engine::ShaderProperty::id("_BaseMap");
    static inline const int MAIN_TEX = engine::ShaderProperty::id("_MainTex");
    static inline const int BASE_COLOR_MAP = engine::ShaderProperty::id("_BaseColorMap");
    static inline const int MAIN_COLOR_TEXTURE = engine::ShaderProperty::id("_MainColorTexture");
    static inline const int MAIN_COLOR_TEXTURE_B = engine::ShaderProperty::id("_MainColorTextureB");
    ///@}
    ///@{
    /// Source colour slots, in the order they are tried; "_BaseColor" is also the colour slot of the
    /// high-definition fur material, "_MainColor" that of the universal and built-in ones.
    static inline const int COLOR = engine::ShaderProperty::id("_Color");
    static inline const int BASE_COLOR = engine::ShaderProperty::id("_BaseColor");
    static inline const int MAIN_COLOR = engine::ShaderProperty::id("_MainColor");
    static inline const int MAIN_COLOR_B = engine::ShaderProperty::id("_MainColorB");
    ///@}

    /// True when a scriptable pipeline is active whose settings asset type name contains "HighDefinition".
    static bool isHdrp();
    /// True when a scriptable pipeline is active whose settings asset type name contains "Universal".
    static bool isUrp();

    /// Sets the pipeline flags, empties `windMaterial`, and fills `material` (when empty) with a copy of the
    /// pipeline's default fur material "<pipeline>DefaultFur" + `materialPostfix` seeded from `renderer`,
    /// and `motionVectorMaterial` (when empty, outside the universal pipeline) with the pipeline's
    /// motion-vector material. Materials already assigned are kept.
    static void loadDefaultMaterial(bool& isHdrp, bool& isUrp, std::shared_ptr<engine::Material>& material,
                                    std::shared_ptr<engine::Material>& windMaterial,
                                    std::shared_ptr<engine::Material>& motionVectorMaterial,
                                    std::string_view materialPostfix, const engine::Renderer* renderer);
    /// A copy of the material resource `name` (none when there is no such resource), with the source
    /// texture set into `textureName` and the source colour into `colorName` where `renderer` yields them.
    static std::shared_ptr<engine::Material>
    createMaterial(std::string_view name, int colorName, int textureName, const engine::Renderer* renderer);
    /// A new material on the shader `sharedPath`; none, with an error, when there is no such shader.
    static std::shared_ptr<engine::Material> errorCheckMaterial(std::string_view sharedPath);
    /// The texture of the first source texture slot the renderer's shared material has; none without one.
    static std::shared_ptr<engine::Texture2D> tryToGetSourceTexture(const engine::Renderer* renderer);
    /// The colour of the first source colour slot the renderer's shared material has.
    static std::optional<glm::vec4> tryToGetSourceColor(const engine::Renderer* renderer);
};

} // namespace PlumoGroomingTool
