#include "content/scenes/GameScenes.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Sequence.h"
#include "engine/math/MathUtils.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/gl/Light.h"

namespace content {
namespace {

/// Moves on from the bootstrap scene to the main scene once the start-up pause is over.
class BootstrapLoader : public engine::Component {
public:
    void start() override { startSequence(loadMain()); }

private:
    engine::Sequence loadMain() {
        co_await engine::waitSeconds(0.5f);
        auto operation = engine::SceneManager::loadSceneAsync(1);
        auto loaded = [operation] { return operation->isDone(); };
        co_await engine::waitUntil(loaded);
    }
};

/// A lit object of the shop: a mesh with a plain colour.
engine::GameObject& prop(const char* name, std::shared_ptr<engine::Mesh> mesh, const glm::vec4& color,
                         const glm::vec3& position) {
    auto& object = engine::GameObject::create(name);
    object.transform().setPosition(position);
    object.addComponent<engine::MeshFilter>().setSharedMesh(std::move(mesh));
    auto material = std::make_shared<engine::Material>("Lit");
    material->setColor("_Color", color);
    object.addComponent<engine::MeshRenderer>().setSharedMaterial(material);
    return object;
}

/// The shop floor, counter and a waiting pet, seen by the main camera.
void buildShop() {
    auto& camera = engine::GameObject::create("Main Camera");
    camera.setTag("MainCamera");
    camera.transform().setPosition({0.0f, 2.2f, -4.5f});
    camera.transform().lookAt(glm::vec3(0.0f, 0.8f, 0.0f));
    camera.addComponent<engine::Camera>().clearColor = {0.93f, 0.86f, 0.78f, 1.0f};

    auto& sun = engine::GameObject::create("Sun");
    sun.transform().setRotation(engine::quatFromEuler(50.0f, -30.0f, 0.0f));
    sun.addComponent<engine::Light>();

    prop("Floor", engine::MeshPrimitives::plane(12.0f, 12.0f), {0.78f, 0.70f, 0.62f, 1.0f}, {0, 0, 0});
    prop("Counter", engine::MeshPrimitives::box({3.0f, 1.0f, 0.8f}), {0.55f, 0.36f, 0.24f, 1.0f},
         {0.0f, 0.5f, 1.5f});
    prop("Pet", engine::MeshPrimitives::sphere(0.45f), {0.95f, 0.80f, 0.55f, 1.0f}, {0.0f, 0.45f, 0.0f});
}

} // namespace

void registerGameScenes() {
    engine::SceneManager::registerScene(0, "Bootstrap", [](engine::Scene&) {
        auto& loader = engine::GameObject::create("Bootstrap");
        loader.addComponent<BootstrapLoader>();
        engine::SceneManager::dontDestroyOnLoad(loader);
    });
    engine::SceneManager::registerScene(1, "Main", [](engine::Scene&) {
        buildShop();
        engine::Log::info("Main scene loaded.");
    });
}

} // namespace content
