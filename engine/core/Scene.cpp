/*
 * Offers the public scene functions and forwards them to the runtime, which holds the registry and
 * both scenes. Loading only records a request; the swap happens in `processSceneLoad`, so the
 * current scene stays usable after `loadScene` returns.
 */
#include "engine/core/Scene.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace engine {

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() = default;

std::vector<GameObject*> Scene::rootObjects() const {
    // A fresh list of pointers; the scene keeps ownership.
    std::vector<GameObject*> roots;
    for (const auto& object : objects_) {
        if (!object->transform().parent()) {
            roots.push_back(object.get());
        }
    }
    return roots;
}

void SceneManager::registerScene(int buildIndex, std::string name, Builder builder) {
    // Registering an index again replaces its entry.
    detail::Runtime::get().sceneRegistry[buildIndex] = {std::move(name), std::move(builder)};
}

bool SceneManager::hasScene(int buildIndex) {
    return detail::Runtime::get().sceneRegistry.contains(buildIndex);
}

void SceneManager::loadScene(int buildIndex) {
    detail::Runtime::get().requestLoad(buildIndex, nullptr);
}

std::shared_ptr<AsyncOperation> SceneManager::loadSceneAsync(int buildIndex) {
    auto operation = std::make_shared<AsyncOperation>();
    // The runtime shares the operation and does not finish it here, so the caller can still set
    // `completed` on the returned pointer.
    detail::Runtime::get().requestLoad(buildIndex, operation);
    return operation;
}

Scene& SceneManager::activeScene() {
    return detail::Runtime::get().activeScene();
}

Scene& SceneManager::persistentScene() {
    return detail::Runtime::get().persistentScene();
}

void SceneManager::dontDestroyOnLoad(GameObject& object) {
    GameObject& root = object.transform().root().gameObject();
    // A child cannot survive without its ancestors, so the whole tree moves, siblings included.
    if (&root != &object) {
        Log::warning(fmt::format("'{}' is not a root object: its root '{}' survives scene loads instead.",
                                 object.name(), root.name()));
    }
    detail::Runtime::get().moveToScene(root, persistentScene());
}

} // namespace engine

namespace engine::detail {
std::vector<Scene*> loadedScenes() {
    return Runtime::get().loadedScenes();
}
} // namespace engine::detail
