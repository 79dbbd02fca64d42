#include "PlumoGroomingTool/hair/AlembicSetupHelper.h"

#include "PlumoGroomingTool/hair/HairContainer.h"
#include "PlumoGroomingTool/hair/HairCurves.h"
#include "PlumoGroomingTool/runtime/ErrorLogger.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/SkinnedMeshRenderer.h"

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
        container = HairContainer::createFromAlembicWithoutSkinning(curves.points, curves.pointsPerStrand,
                                                                    curves.uvs);
    } else {
        const glm::mat4 toWorld = object.transform().localToWorldMatrix();
        std::vector<glm::vec3> world;
        world.reserve(curves.points.size());
        for (const glm::vec3& point : curves.points) {
            world.emplace_back(toWorld * glm::vec4(point, 1.0f));
        }
        container = HairContainer::createFromAlembicAndSkin(world, curves.pointsPerStrand, object);
    }
    if (container && curves.width > 0.0f) {
        container->strandsWidth = curves.width;
    }
    return container;
}

} // namespace PlumoGroomingTool
