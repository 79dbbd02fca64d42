#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;
namespace detail {
class Runtime;
}

/// A loaded scene: the scene objects it owns. The persistent scene holds objects marked to survive loads.
class Scene {
public:
    Scene(std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    std::vector<GameObject*> rootObjects() const;
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

private:
    friend class detail::Runtime;

    std::string name_;
    int buildIndex_;
    std::vector<std::unique_ptr<GameObject>> objects_;
};

/// Progress of an asynchronous scene load.
class AsyncOperation {
public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : 0.0f; }
    std::function<void()> completed;

private:
    friend class detail::Runtime;
    bool done_ = false;
};

/// Scenes registered by build index, each built by a builder function.
class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    static void registerScene(int buildIndex, std::string name, Builder builder);
    static bool hasScene(int buildIndex);
    /// Replaces the loaded scene at the next frame boundary (objects marked to survive stay).
    static void loadScene(int buildIndex);
    /// Like `loadScene`; the operation reports `isDone` once the new scene is built.
    static std::shared_ptr<AsyncOperation> loadSceneAsync(int buildIndex);
    static Scene& activeScene();
    static Scene& persistentScene();
    /// Moves a root object (with its children) to the persistent scene so it survives scene loads.
    static void dontDestroyOnLoad(GameObject& object);
};

} // namespace engine
