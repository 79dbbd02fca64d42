#include "PlumoGroomingTool/authoring/SceneDisk.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/MathUtils.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <cmath>
#include <vector>

namespace PlumoGroomingTool {

SceneDisk& SceneDisk::createDisk(const std::string& diskName) {
    engine::GameObject& object = engine::GameObject::create(diskName);
    object.setActive(false);
    return object.addComponent<SceneDisk>();
}

void SceneDisk::awake() {
    disk = std::make_shared<engine::Mesh>("BrushDisk");
    disk->setVertices({{-1.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, -1.0f}});
    disk->setNormals(std::vector<glm::vec3>(4, {0.0f, 1.0f, 0.0f}));
    disk->setUVs(0, {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}});
    disk->setTriangles(std::vector<int>{0, 1, 2, 0, 2, 3});
    material = std::make_shared<engine::Material>(SHADER_NAME);
    renderParams = {};
}

void SceneDisk::setup(const glm::vec3& hitPoint, const glm::vec3& hitNormal, float size,
                      float falloffBrushDiscSize, float fillOpacity) {
    renderParams = {size, falloffBrushDiscSize, fillOpacity};
    const glm::vec3 up =
        glm::length(hitNormal) > 1e-6f ? glm::normalize(hitNormal) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::vec3 side = std::abs(up.z) < 0.9f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 forward = glm::normalize(glm::cross(glm::cross(up, side), up));
    transform().setPosition(hitPoint);
    transform().setRotation(engine::lookRotation(forward, up));
    transform().setLocalScale(glm::vec3(size));
    gameObject().setActive(true);
}

void SceneDisk::hide() {
    gameObject().setActive(false);
}

} // namespace PlumoGroomingTool
