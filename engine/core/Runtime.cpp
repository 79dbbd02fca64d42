/*
 * Runs the object world: it places objects in scenes, drives component callbacks through the frame
 * phases and tears everything down. A component enters through `attached`, gets `awake` and
 * `onEnable` from `activate`, `start` from `startComponents`, then the update phases, until
 * `deactivate` and `retire` end it. The phases share `components_`, whose slots are nulled on
 * deletion and compacted in `processDestroyQueue`, so that call must stay outside a phase.
 * Callbacks may create or destroy things, so loops go by index, queues are moved out before being
 * walked, and `Ref`s are checked again.
 */
#include "engine/core/Runtime.h"

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Time.h"

#include <algorithm>

namespace engine::detail {

Runtime& Runtime::get() {
    static Runtime runtime;
    return runtime;
}

// Both scenes exist from the start, so `activeScene` and `persistentScene` have something to
// return before the first load.
Runtime::Runtime()
    : persistent_(std::make_unique<Scene>("DontDestroyOnLoad", -1)),
      active_(std::make_unique<Scene>("Untitled", -1)) {}

void Runtime::reset() {
    resetting_ = true;
    // Unloading comes first because its callbacks may still queue calls, sequences or
    // destructions, which the clearing below then drops.
    unloadScene(*active_);
    unloadScene(*persistent_);
    componentSequences.stopAll();
    scheduler.stopAll();
    delayedCalls_.clear();
    destroyQueue_.clear();
    pendingActivation_.clear();
    pendingLoad_.reset();
    components_.clear();
    hasHoles_ = false;
    sceneRegistry.clear();
    active_ = std::make_unique<Scene>("Untitled", -1);
    constructionDepth_ = 0;
    resetting_ = false;
}

// ---- objects and components -------------------------------------------------------------------

GameObject& Runtime::createObject(std::string name, Transform* parent) {
    // A child joins its parent's scene, so an object created under a persistent parent is
    // persistent as well.
    Scene& scene = parent ? parent->gameObject().scene() : *active_;
    auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    GameObject& object = *owned;
    object.scene_ = &scene;
    scene.objects_.push_back(std::move(owned));
    object.transform_ = &object.addComponent<Transform>();
    if (parent) {
        object.transform_->setParent(parent, false);
    }
    return object;
}

void Runtime::attached(Component& c) {
    // The stored index lets `componentDeleted` find the slot without a search.
    c.runtimeIndex_ = components_.size();
    components_.push_back(&c);
    if (constructionDepth_ > 0) {
        pendingActivation_.emplace_back(c);
        return;
    }
    activate(c);
}

void Runtime::componentDeleted(Component& c) {
    // The index may be stale once the list has been cleared, so the slot must still hold this
    // component. It is nulled, not erased, to keep the positions of a running phase loop valid.
    if (c.runtimeIndex_ < components_.size() && components_[c.runtimeIndex_] == &c) {
        components_[c.runtimeIndex_] = nullptr;
        hasHoles_ = true;
    }
}

void Runtime::activate(Component& c) {
    if (constructionDepth_ > 0) {
        pendingActivation_.emplace_back(c);
        return;
    }
    Ref<Component> ref(c);
    // Components on an inactive object get no `awake` yet; `refreshActive` comes back here when
    // the object becomes active.
    if (c.destroyed_ || !c.gameObject().activeInHierarchy()) {
        return;
    }
    // `awake` runs once and does not depend on `enabled_`, so a disabled component on an active
    // object is still awoken.
    if (!c.awoken_) {
        c.awoken_ = true;
        c.awake();
    }
    // `awake` may have deleted, disabled or already enabled the component, so all conditions are
    // read again, `ref` first because `c` may be gone.
    if (ref && c.enabled_ && !c.enableCalled_ && c.gameObject().activeInHierarchy()) {
        c.enableCalled_ = true;
        c.onEnable();
    }
}

void Runtime::deactivate(Component& c) {
    if (!c.enableCalled_) {
        return;
    }
    // Cleared before the callback so that a nested call does nothing. The flag pairs each
    // `onDisable` with an earlier `onEnable`.
    c.enableCalled_ = false;
    c.onDisable();
    // Disabling ends the component's sequences, but its delayed calls stay queued until `retire`.
    componentSequences.stopOwnedBy(&c);
}

void Runtime::refreshActive(GameObject& object) {
    const Transform* parent = object.transform_->parent();
    const bool active = object.activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
    // Children depend on this object only through `activeInHierarchy_`, so an unchanged value ends
    // the walk here.
    if (active == object.activeInHierarchy_) {
        return;
    }
    // Stored before the recursion because each child reads its parent's flag. With the parent off,
    // a child whose `activeSelf_` is true still becomes inactive.
    object.activeInHierarchy_ = active;
    Ref<GameObject> ref(object);
    // Components may add components while being notified: iterate by index.
    for (size_t i = 0; i < object.components_.size() && ref; ++i) {
        Component& c = *object.components_[i];
        if (active) {
            activate(c);
        } else {
            deactivate(c);
        }
    }
    if (!ref) {
        return;
    }
    const auto children = object.transform_->children();
    for (Transform* child : children) {
        refreshActive(child->gameObject());
    }
}

void Runtime::setEnabled(Component& c, bool enabled) {
    if (c.enabled_ == enabled) {
        return;
    }
    // Must be set first, since `activate` checks it before calling `onEnable`.
    c.enabled_ = enabled;
    if (enabled) {
        activate(c);
    } else {
        deactivate(c);
    }
}

void Runtime::moveToScene(GameObject& root, Scene& scene) {
    std::vector<GameObject*> subtree;
    collectSubtree(root, subtree);
    for (GameObject* object : subtree) {
        Scene& from = *object->scene_;
        // Besides saving work, this keeps `it` valid below: the push goes to a different vector
        // from the one it points into.
        if (&from == &scene) {
            continue;
        }
        auto it = std::find_if(from.objects_.begin(), from.objects_.end(),
                               [object](const auto& o) { return o.get() == object; });
        // Only ownership moves; the object keeps its address, so pointers and `Ref`s to it stay
        // good.
        scene.objects_.push_back(std::move(*it));
        from.objects_.erase(it);
        object->scene_ = &scene;
    }
}

void Runtime::collectSubtree(GameObject& root, std::vector<GameObject*>& out) {
    // Parents come before their children, an order `destroyObjectNow` relies on when it deletes in
    // reverse.
    out.push_back(&root);
    for (Transform* child : root.transform_->children()) {
        collectSubtree(child->gameObject(), out);
    }
}

void Runtime::destroy(Object& object, float delay) {
    if (auto* t = dynamic_cast<Transform*>(&object)) {
        Log::error(fmt::format("Cannot destroy the Transform of '{}' alone: destroy its object instead.",
                               t->name()));
        return;
    }
    if (delay > 0.0f) {
        Ref<Object> target(object);
        // A delayed destruction is a delayed call owned by the object itself.
        Component* owner = nullptr;
        if (auto* go = dynamic_cast<GameObject*>(&object)) {
            // Delayed calls need a component as owner, so an object uses its transform. If the
            // object dies earlier, `retire` on that transform cancels the call.
            owner = go->transform_;
        } else {
            owner = static_cast<Component*>(&object);
        }
        addDelayedCall(
            *owner, "__destroy",
            [this, target] {
                if (target) {
                    // Without a delay this only queues the target, so the actual deletion still
                    // waits for `processDestroyQueue`.
                    destroy(*target.get(), 0.0f);
                }
            },
            delay, 0.0f);
        return;
    }
    if (auto* go = dynamic_cast<GameObject*>(&object)) {
        // Repeated requests collapse into one queue entry. `findObject` also skips an object from
        // this point on.
        if (go->destroyPending_) {
            return;
        }
        go->destroyPending_ = true;
    } else if (auto* c = dynamic_cast<Component*>(&object)) {
        if (c->destroyPending_) {
            return;
        }
        c->destroyPending_ = true;
    }
    destroyQueue_.emplace_back(object);
}

void Runtime::destroyImmediate(Object& object) {
    if (auto* go = dynamic_cast<GameObject*>(&object)) {
        destroyObjectNow(*go);
    } else if (auto* t = dynamic_cast<Transform*>(&object)) {
        // A transform is a component too, so this test must come before the general component
        // case.
        Log::error(fmt::format("Cannot destroy the Transform of '{}' alone: destroy its object instead.",
                               t->name()));
    } else if (auto* c = dynamic_cast<Component*>(&object)) {
        destroyComponentNow(*c);
    }
}

void Runtime::retire(Component& c) {
    // Set before `onDestroy`, so a component that destroys itself there is turned away by
    // `destroyComponentNow`. `Ref`s still read as present during the callback, because liveness
    // ends with the destructor.
    c.destroyed_ = true;
    // A component that never had `awake` gets no `onDestroy`.
    if (c.awoken_) {
        c.onDestroy();
    }
    componentSequences.stopOwnedBy(&c);
    scheduler.stopOwnedBy(&c);
    cancelDelayedCalls(c, nullptr);
}

void Runtime::destroyComponentNow(Component& c) {
    if (c.destroyed_) {
        return;
    }
    // `onDisable` comes before `onDestroy`, so the order matters.
    deactivate(c);
    retire(c);
    auto& list = c.gameObject().components_;
    // Searched only after the callbacks, which may have changed the list.
    auto it = std::find_if(list.begin(), list.end(), [&c](const auto& p) { return p.get() == &c; });
    if (it != list.end()) {
        list.erase(it); // deletes the component
    }
}

void Runtime::destroyObjectNow(GameObject& root) {
    if (root.transform_ == nullptr || root.transform_->destroyed_) {
        return; // already being torn down
    }
    std::vector<GameObject*> subtree;
    collectSubtree(root, subtree);
    std::vector<Ref<GameObject>> refs(subtree.begin(), subtree.end());
    // The whole subtree is marked before any callback runs, so a nested destroy of one of its
    // objects returns at once. For A with child B and grandchild C, all three are disabled, then
    // all three retired, then C, B and A are deleted.
    for (auto& ref : refs) {
        ref->destroyPending_ = true;
        ref->transform_->destroyed_ = true; // marks the object as being torn down
    }
    for (auto& ref : refs) {
        if (!ref) {
            continue;
        }
        for (size_t i = 0; i < ref->components_.size(); ++i) {
            deactivate(*ref->components_[i]);
        }
    }
    for (auto& ref : refs) {
        if (!ref) {
            continue;
        }
        for (size_t i = 0; i < ref->components_.size(); ++i) {
            retire(*ref->components_[i]);
        }
        scheduler.stopOwnedBy(ref.get());
    }
    // The root is unlinked by hand so that a surviving parent keeps no pointer to it.
    if (Transform* parent = root.transform_->parent_) {
        std::erase(parent->children_, root.transform_);
        root.transform_->parent_ = nullptr;
    }
    // Delete children before parents so no object outlives the hierarchy above it.
    for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
        GameObject* object = it->get();
        if (!object) {
            continue;
        }
        auto& owned = object->scene_->objects_;
        auto found =
            std::find_if(owned.begin(), owned.end(), [object](const auto& o) { return o.get() == object; });
        if (found != owned.end()) {
            // Taken out of the list first, so destructors run when `owned` is already consistent
            // again.
            auto doomed = std::move(*found);
            owned.erase(found);
        }
    }
}

GameObject* Runtime::findObject(const std::function<bool(const GameObject&)>& match) const {
    // The active scene is searched before the persistent one, and inactive objects can match too.
    for (const Scene* scene : {active_.get(), persistent_.get()}) {
        for (const auto& object : scene->objects_) {
            if (!object->destroyPending_ && match(*object)) {
                return object.get();
            }
        }
    }
    return nullptr;
}

std::vector<Scene*> Runtime::loadedScenes() const {
    return {active_.get(), persistent_.get()};
}

Runtime::ConstructionScope::ConstructionScope() {
    ++Runtime::get().constructionDepth_;
}

Runtime::ConstructionScope::~ConstructionScope() {
    Runtime& rt = Runtime::get();
    // Nested scopes leave the queue to the outermost one, as when `Prefab::instantiate` opens a
    // second scope.
    if (--rt.constructionDepth_ > 0) {
        return;
    }
    // Activation may create more objects: take the queue in rounds.
    while (!rt.pendingActivation_.empty()) {
        // The depth is now zero, so an `awake` that instantiates a prefab drains its own queue;
        // moving this round out keeps the two apart.
        auto pending = std::move(rt.pendingActivation_);
        rt.pendingActivation_.clear();
        for (auto& ref : pending) {
            if (ref) {
                rt.activate(*ref);
            }
        }
    }
}

// ---- scenes -----------------------------------------------------------------------------------

void Runtime::requestLoad(int buildIndex, std::shared_ptr<AsyncOperation> operation) {
    // The last requested index wins, and waiting operations move along. Requests for 1 and then 2
    // before the next load build only 2, which completes both operations.
    if (!pendingLoad_ || pendingLoad_->buildIndex != buildIndex) {
        auto previous = std::move(pendingLoad_);
        pendingLoad_ = std::make_unique<PendingLoad>(PendingLoad{buildIndex, {}});
        if (previous) {
            pendingLoad_->operations = std::move(previous->operations);
        }
    }
    if (operation) {
        pendingLoad_->operations.push_back(std::move(operation));
    }
}

void Runtime::unloadScene(Scene& scene) {
    while (!scene.objects_.empty()) {
        // Destroy root objects; their children go with them.
        GameObject* root = nullptr;
        // The search restarts each round because callbacks may have added or removed objects.
        for (const auto& object : scene.objects_) {
            if (!object->transform_->parent_) {
                root = object.get();
                break;
            }
        }
        if (!root) {
            root = scene.objects_.front().get();
        }
        destroyObjectNow(*root);
    }
}

void Runtime::processSceneLoad() {
    if (!pendingLoad_) {
        return;
    }
    // Taken out first, so a load requested by callbacks or the builder waits for the next call.
    auto load = std::move(pendingLoad_);
    auto it = sceneRegistry.find(load->buildIndex);
    if (it == sceneRegistry.end()) {
        Log::error(fmt::format("Scene with build index {} is not registered.", load->buildIndex));
        return;
    }
    unloadScene(*active_);
    // Replaced before the builder runs, because `createObject` puts objects without a parent into
    // `*active_`.
    active_ = std::make_unique<Scene>(it->second.name, load->buildIndex);
    {
        // Closes before the operations finish, so `awake` and `onEnable` have run by the time
        // `completed` is called.
        ConstructionScope scope;
        auto builder = it->second.builder; // a builder may register scenes
        builder(*active_);
    }
    for (auto& op : load->operations) {
        // Set first so that the callback sees `isDone` as true.
        op->done_ = true;
        if (op->completed) {
            op->completed();
        }
    }
}

// ---- frame phases ------------------------------------------------------------------------------

template <class F>
void Runtime::forEachComponent(F&& f) {
    // Components created during the phase are not visited until the next phase.
    const size_t count = components_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        // Checked at each component's turn, so one disabled by an earlier callback is skipped in
        // the same phase.
        if (c && c->started_ && !c->destroyed_ && c->enabled_ && c->gameObject().activeInHierarchy()) {
            f(*c);
        }
    }
}

void Runtime::startComponents() {
    const size_t count = components_.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = components_[i];
        // `start` waits until `onEnable` has been called and runs once. As `forEachComponent`
        // requires `started_`, no update phase comes before it.
        if (c && !c->started_ && c->awoken_ && !c->destroyed_ && c->enableCalled_) {
            c->started_ = true;
            c->start();
        }
    }
}

void Runtime::fixedUpdateComponents() {
    forEachComponent([](Component& c) { c.fixedUpdate(); });
}
void Runtime::updateComponents() {
    forEachComponent([](Component& c) { c.update(); });
}
void Runtime::lateUpdateComponents() {
    forEachComponent([](Component& c) { c.lateUpdate(); });
}

void Runtime::broadcast(void (Component::*method)(bool), bool value) {
    const size_t count = components_.size();
    for (size_t i = 0; i < count; ++i) {
        // Disabled components and those on inactive objects are reached as well, provided `awake`
        // has run.
        if (Component* c = components_[i]; c && !c->destroyed_ && c->awoken_) {
            (c->*method)(value);
        }
    }
}

void Runtime::broadcastQuit() {
    const size_t count = components_.size();
    for (size_t i = 0; i < count; ++i) {
        if (Component* c = components_[i]; c && !c->destroyed_ && c->awoken_) {
            c->onApplicationQuit();
        }
    }
}

void Runtime::processDestroyQueue() {
    while (!destroyQueue_.empty()) {
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& ref : queue) {
            // Entries may already be gone, for example a child deleted with its parent.
            if (ref) {
                destroyImmediate(*ref);
            }
        }
    }
    if (!hasHoles_) {
        return;
    }
    // Drop the holes left by destroyed components.
    std::erase(components_, nullptr);
    // Indexes must follow the compaction: in [A, null, C], C moves from 2 to 1, and with the old
    // index `componentDeleted` would miss its slot.
    for (size_t i = 0; i < components_.size(); ++i) {
        components_[i]->runtimeIndex_ = i;
    }
    hasHoles_ = false;
}

// ---- delayed calls -----------------------------------------------------------------------------

void Runtime::addDelayedCall(Component& owner, const std::string& name, std::function<void()> call,
                             float delay, float repeatRate) {
    delayedCalls_.push_back(DelayedCall{&owner, owner.liveness(), name, std::move(call), Time::time() + delay,
                                        repeatRate, Time::frameCount()});
}

void Runtime::cancelDelayedCalls(const Component& owner, const std::string* name) {
    for (auto& call : delayedCalls_) {
        if (call.owner == &owner && (!name || call.name == *name)) {
            // Only flagged, since `runDelayedCalls` may be walking the list. A null `name` cancels
            // all of the owner's calls.
            call.cancelled = true;
        }
    }
}

bool Runtime::hasDelayedCall(const Component& owner, const std::string& name) const {
    return std::any_of(delayedCalls_.begin(), delayedCalls_.end(), [&](const DelayedCall& c) {
        // A one-shot call no longer counts while it runs, because it is flagged before being
        // invoked.
        return !c.cancelled && c.owner == &owner && c.name == name && c.ownerLiveness->alive;
    });
}

void Runtime::runDelayedCalls() {
    const float now = Time::time();
    const int frame = Time::frameCount();
    const size_t count = delayedCalls_.size();
    for (size_t i = 0; i < count; ++i) {
        DelayedCall& call = delayedCalls_[i];
        if (call.cancelled || !call.ownerLiveness->alive) {
            call.cancelled = true;
            continue;
        }
        // Even a zero delay waits for a later frame than the one it was queued in.
        if (frame <= call.queuedFrame || now < call.dueTime) {
            continue;
        }
        auto fn = call.call; // the vector may grow while it runs
        if (call.repeatRate > 0.0f) {
            // Stepping from the due time avoids drift: due at 1.0 with rate 0.5 and run at 1.2,
            // the next is due at 1.5, not 1.7. A late call catches up by one run per frame.
            call.dueTime += call.repeatRate;
            call.queuedFrame = frame;
        } else {
            call.cancelled = true;
        }
        // `call` must not be used after this, as the vector may have moved.
        fn();
    }
    std::erase_if(delayedCalls_, [](const DelayedCall& c) { return c.cancelled; });
}

} // namespace engine::detail
