/*
 * Registers two scenes, each as an index, a name and a callback that fills it with objects.
 */
#include "content/scenes/GameScenes.h"

#include "content/autoplay/AutoPlayer.h"
#include "content/autoplay/FrameRecorder.h"
#include "content/scenes/ShopScene.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/core/SessionManager.h"

namespace content {

void registerGameScenes(const PlayOptions& options) {
    engine::SceneManager::registerScene(0, "Bootstrap", [](engine::Scene&) {
        engine::GameObject::create("Session").addComponent<SessionManager>();
    });
    // `options` is captured by value, so the callback does not depend on the caller's object,
    // which may be a temporary default argument.
    engine::SceneManager::registerScene(1, "Main", [options](engine::Scene&) {
        buildShopScene();
        if (options.autoplay) {
            engine::GameObject::create("Autoplayer").addComponent<AutoPlayer>().days = options.days;
        }
        // An empty capture folder means no recorder.
        if (!options.captureDir.empty()) {
            engine::GameObject::create("Frame recorder").addComponent<FrameRecorder>().folder =
                options.captureDir;
        }
        engine::Log::info("Main scene loaded.");
    });
}

} // namespace content
