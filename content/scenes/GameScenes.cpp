#include "content/scenes/GameScenes.h"

#include "content/autoplay/AutoPlayer.h"
#include "content/scenes/ShopScene.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/core/SessionManager.h"

namespace content {

void registerGameScenes(bool autoplay) {
    engine::SceneManager::registerScene(0, "Bootstrap", [](engine::Scene&) {
        engine::GameObject::create("Session").addComponent<SessionManager>();
    });
    engine::SceneManager::registerScene(1, "Main", [autoplay](engine::Scene&) {
        buildShopScene();
        if (autoplay) {
            engine::GameObject::create("Autoplayer").addComponent<AutoPlayer>();
        }
        engine::Log::info("Main scene loaded.");
    });
}

} // namespace content
