#pragma once

#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>

namespace engine {
class Material;
class Texture2D;
} // namespace engine

/// Gives the pet's fur renderer a private material and a private, writable copy of its mask texture, and
/// stamps square patches of `shavedColor` into that mask where the scissors touch the pet. Every activation
/// starts again from fresh copies (an unshaved pet); while active the chair-rotation buttons show.
class ShaveController : public engine::Component {
public:
    /// The renderer whose material is copied; the one on this object when not set.
    engine::Ref<PlumoGroomingTool::FurRenderer> furRenderer;
    /// The renderer's private material copy.
    std::shared_ptr<engine::Material> furRendMat;
    /// The copy's main texture as loaded (the unshaved mask); its size is the stamping grid.
    std::shared_ptr<engine::Texture2D> originalMaskTexture;
    /// Writable copy of the mask, bound to `furRendMat` under `textureName`.
    std::shared_ptr<engine::Texture2D> temporaryMaskTexture;
    /// Material texture property that receives the writable mask.
    std::string textureName = "_MainTexture";
    /// Colour written into shaved pixels.
    glm::vec4 shavedColor{0.0f, 0.0f, 0.0f, 1.0f};
    /// Tiles along each side of the mask when it covers a texture atlas of square tiles, one per body piece:
    /// a stamp stays inside the tile it is centred in, so it never reaches a neighbouring piece. 1 for a
    /// mask without tiles.
    int atlasTiles = 1;
    /// Whether the next initialisation makes new copies.
    bool needsInitialization = true;

    /// Sets the square of half side `radius` pixels around texture coordinate `pixelUV` to `shavedColor`,
    /// clipped at the edges of the atlas tile holding `pixelUV` (of the mask without tiles), and uploads
    /// the mask once.
    void Shave(glm::vec2 pixelUV, int radius);
    /// Makes fresh material and mask copies when they are due, and shows the chair-rotation buttons.
    void InitController();

    void awake() override;
    void onEnable() override;
    /// Marks the copies for renewal and hides the chair-rotation buttons.
    void onDisable() override;
};
