#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <memory>
#include <utility>

namespace engine {
class GameObject;
}

namespace PlumoGroomingTool {

class HairContainer;
struct HairCurves;

/// Imports curves onto an object: the object to bind them to and whether to skip binding them to its
/// skinned mesh. The curves (from a curve file, `HairCurveFile`) are placed in world space, as the model they
/// were made for stands in the scene.
class AlembicSetupHelper : public engine::Component {
public:
    /// The object to import onto; this helper's own object when none.
    engine::Ref<engine::GameObject> target;
    /// Keep the points fixed in the target's object space instead of binding them to its skinned mesh.
    bool dontSkin = false;

    /// A new asset from the world-space `curves`: bound to the target's skinned mesh
    /// (`createFromAlembicAndSkin`) unless `dontSkin` is set or the target has no skinned renderer, else
    /// fixed in the target's object space (`createFromAlembicWithoutSkinning`). The curves' width, when they
    /// suggest one, becomes the asset's `strandsWidth`, and their colours its `pointColors`. None, with an
    /// error, when the import fails.
    std::shared_ptr<HairContainer> createHairContainer(const HairCurves& curves);
    /// The object of a model to import hair onto: the first object of `root`'s hierarchy (depth first,
    /// `root` included) with a skinned mesh renderer, else the first with a mesh filter and a renderer; null
    /// when there is none.
    static engine::GameObject* findImportTarget(engine::GameObject& root);
    /// Curves given in a glTF model's own axes (as modelling programs write them) in the engine's axes,
    /// whose x is mirrored: a curve at +x on the model stays at +x on it.
    static void fromGltfAxes(HairCurves& curves);
    /// How many strand roots of `curves` (world space) lie farther than `limit` from the surface of
    /// `object`'s mesh, and the largest such distance.
    static std::pair<int, float> rootsFarFromSurface(const HairCurves& curves,
                                                     const engine::GameObject& object, float limit);
};

} // namespace PlumoGroomingTool
