#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/core/SequenceRunner.h"

#include <map>
#include <memory>
#include <vector>

namespace engine::detail {

/// The object world behind scene objects, components, scenes, sequences and delayed calls.
/// One per process; the application resets it. Not part of the public API.
class Runtime {
public:
    static Runtime& get();
    /// Destroys every object (with `onDisable`/`onDestroy`) and forgets scenes, sequences and calls.
    void reset();

    // Objects and components.
    GameObject& createObject(std::string name, Transform* parent);
    void attached(Component& component);
    void componentDeleted(Component& component);
    void refreshActive(GameObject& object);
    void setEnabled(Component& component, bool enabled);
    void moveToScene(GameObject& root, Scene& scene);
    void destroy(Object& object, float delay);
    void destroyImmediate(Object& object);
    GameObject* findObject(const std::function<bool(const GameObject&)>& match) const;
    std::vector<Scene*> loadedScenes() const;

    /// Defers `awake`/`onEnable` of everything created until the outermost scope ends.
    struct ConstructionScope {
        ConstructionScope();
        ~ConstructionScope();
    };

    // Scenes.
    struct SceneEntry {
        std::string name;
        SceneManager::Builder builder;
    };
    std::map<int, SceneEntry> sceneRegistry;
    Scene& activeScene() { return *active_; }
    Scene& persistentScene() { return *persistent_; }
    void requestLoad(int buildIndex, std::shared_ptr<AsyncOperation> operation);
    void processSceneLoad();

    // Frame phases.
    void startComponents();
    void fixedUpdateComponents();
    void updateComponents();
    void lateUpdateComponents();
    void runDelayedCalls();
    void processDestroyQueue();
    void broadcast(void (Component::*method)(bool), bool value);
    void broadcastQuit();

    SequenceRunner componentSequences;
    SequenceRunner scheduler;

    // Delayed calls.
    void addDelayedCall(Component& owner, const std::string& name, std::function<void()> call, float delay,
                        float repeatRate);
    void cancelDelayedCalls(const Component& owner, const std::string* name);
    bool hasDelayedCall(const Component& owner, const std::string& name) const;

private:
    Runtime();
    void activate(Component& c);
    void deactivate(Component& c);
    void destroyObjectNow(GameObject& object);
    void destroyComponentNow(Component& component);
    /// Marks a component destroyed, calls `onDestroy` and ends its sequences and delayed calls.
    void retire(Component& component);
    void unloadScene(Scene& scene);
    void collectSubtree(GameObject& root, std::vector<GameObject*>& out);
    template <class F>
    void forEachComponent(F&& f);

    struct DelayedCall {
        const Object* owner;
        std::shared_ptr<Liveness> ownerLiveness;
        std::string name;
        std::function<void()> call;
        float dueTime;
        float repeatRate;
        int queuedFrame;
        bool cancelled = false;
    };

    // Declared first so it outlives the scenes whose components remove themselves from it.
    std::vector<Component*> components_; // creation order; null where destroyed
    bool hasHoles_ = false;              // a component was destroyed since the last compaction
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_;
    std::vector<Ref<Component>> pendingActivation_;
    std::vector<Ref<Object>> destroyQueue_;
    std::vector<DelayedCall> delayedCalls_;
    struct PendingLoad {
        int buildIndex;
        std::vector<std::shared_ptr<AsyncOperation>> operations;
    };
    std::unique_ptr<PendingLoad> pendingLoad_;
    int constructionDepth_ = 0;
    bool resetting_ = false;
};

} // namespace engine::detail
