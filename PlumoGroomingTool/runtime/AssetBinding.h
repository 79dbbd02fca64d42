#pragma once

#include <string>

namespace engine {
class Mesh;
}

namespace PlumoGroomingTool {

class FurContainer;
class HairContainer;

/// Checks that a stored asset can belong to the mesh it is drawn on: every strand root sits on a triangle
/// of that mesh and every clump index names a guide of the asset. An asset placed on another model fails
/// them, so tools and viewers refuse it with the reason instead of drawing or exporting garbage.
struct AssetBinding {
    /// Why `fur` cannot be the fur of `mesh`, or an empty string when it can.
    static std::string furFault(const FurContainer& fur, const engine::Mesh& mesh);
    /// Why the skinned curve hair `hair` cannot be bound to `mesh`, or an empty string when it can (hair
    /// that is not skinned is bound to no mesh and always can).
    static std::string hairFault(const HairContainer& hair, const engine::Mesh& mesh);
};

} // namespace PlumoGroomingTool
