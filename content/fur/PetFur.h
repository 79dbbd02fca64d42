#pragma once

// How the pets' fur is drawn: its material and motion (the fur itself is authored by `PetGroom`).

#include "PlumoGroomingTool/runtime/FurContainer.h"

#include <memory>

namespace engine {
class GameObject;
class Texture2D;
} // namespace engine

namespace PlumoGroomingTool {
class FurRenderer;
}

namespace content {

/// The fur renderers of the furry pets.
class PetFur {
public:
    /// A fur renderer on `body` (the object of the pet's skinned body) drawing `fur` in a fur material that
    /// takes the strands' colour from `colour` at their roots (without one, from the material's other colour
    /// textures), with the motion of a dry coat.
    static PlumoGroomingTool::FurRenderer& addRenderer(engine::GameObject& body,
                                                       std::shared_ptr<PlumoGroomingTool::FurContainer> fur,
                                                       const std::shared_ptr<engine::Texture2D>& colour);
};

} // namespace content
