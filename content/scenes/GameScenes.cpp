#include "content/scenes/GameScenes.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Sequence.h"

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

} // namespace

void registerGameScenes() {
    engine::SceneManager::registerScene(0, "Bootstrap", [](engine::Scene&) {
        auto& loader = engine::GameObject::create("Bootstrap");
        loader.addComponent<BootstrapLoader>();
        engine::SceneManager::dontDestroyOnLoad(loader);
    });
    engine::SceneManager::registerScene(1, "Main", [](engine::Scene&) {
        engine::GameObject::create("Shop");
        engine::Log::info("Main scene loaded.");
    });
}

} // namespace content
