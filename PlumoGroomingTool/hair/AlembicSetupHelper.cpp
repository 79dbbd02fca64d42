/*
 * Turns imported curves into a hair container and picks the object in a hierarchy that suits such
 * an import. `createHairContainer` works on `target`, or on its own object when none is set, and
 * chooses between a skinned and an unskinned container by what that object carries.
 * `findImportTarget` is a separate search that sets no state and leaves the use of its result to
 * the caller.
 */
#include "PlumoGroomingTool/hair/AlembicSetupHelper.h"

#include "PlumoGroomingTool/hair/HairContainer.h"
#include "PlumoGroomingTool/hair/HairCurves.h"
#include "PlumoGroomingTool/runtime/ErrorLogger.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <functional>
#include <vector>

namespace PlumoGroomingTool {

std::shared_ptr<HairContainer> AlembicSetupHelper::createHairContainer(const HairCurves& curves) {
    if (curves.points.empty()) {
        ErrorLogger::logNoCurvesFound();
        return nullptr;
    }
    engine::GameObject& object = target ? *target : gameObject();
    std::shared_ptr<HairContainer> container;
    if (dontSkin || object.getComponent<engine::SkinnedMeshRenderer>() == nullptr) {
        // The unskinned route takes the points as world positions and stores them relative to the
        // object; the skinned route passes them on unchanged.
        const glm::mat4 toObject = object.transform().worldToLocalMatrix();
        std::vector<glm::vec3> local;
        local.reserve(curves.points.size());
        for (const glm::vec3& point : curves.points) {
            // The w of 1 makes the matrix apply its translation as well as rotation and scale.
            local.emplace_back(toObject * glm::vec4(point, 1.0f));
        }
        container =
            HairContainer::createFromAlembicWithoutSkinning(local, curves.pointsPerStrand, curves.uvs);
    } else {
        container = HairContainer::createFromAlembicAndSkin(curves.points, curves.pointsPerStrand, object);
    }
    // A width of 0 or less leaves the container's own strand width in place.
    if (container && curves.width > 0.0f) {
        container->strandsWidth = curves.width;
    }
    return container;
}

engine::GameObject* AlembicSetupHelper::findImportTarget(engine::GameObject& root) {
    engine::GameObject* skinned = nullptr;
    engine::GameObject* meshed = nullptr;
    // A named `std::function` captured by reference lets the lambda call itself for the children.
    const std::function<void(engine::Transform&)> visit = [&](engine::Transform& node) {
        engine::GameObject& object = node.gameObject();
        if (skinned == nullptr && object.getComponent<engine::SkinnedMeshRenderer>() != nullptr) {
            skinned = &object;
        }
        if (meshed == nullptr && object.getComponent<engine::MeshFilter>() != nullptr &&
            object.getComponent<engine::Renderer>() != nullptr) {
            meshed = &object;
        }
        for (engine::Transform* child : node.children()) {
            visit(*child);
        }
    };
    visit(root.transform());
    // Parents are visited before children and the first match of each kind is kept. A skinned
    // object wins even if a plain mesh came earlier, and the result is null when neither exists.
    return skinned != nullptr ? skinned : meshed;
}

} // namespace PlumoGroomingTool
