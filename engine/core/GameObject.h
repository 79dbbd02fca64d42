#pragma once

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Prefab;
class Scene;

/// A scene object: a name, a layer, a tag, an active flag, a `Transform` and components it owns.
/// Scene objects are owned by their scene; code refers to them with `Ref<GameObject>`.
class GameObject final : public Object {
public:
    static constexpr int kLayerCount = 32;

    /// Creates an object in the active scene (or under `parent`, in the parent's scene).
    static GameObject& create(std::string name = "GameObject", Transform* parent = nullptr);
    /// Copies a live object: re-runs the template it was built from (see `Prefab`), placed like the
    /// original, under `parent`. An object built by code alone copies its name, layer, tag and placement.
    static GameObject& instantiate(const GameObject& original, Transform* parent = nullptr);
    /// The first active object with this name in the loaded scenes, or null.
    static GameObject* find(const std::string& name);
    static GameObject* findWithTag(const std::string& tag);

    ~GameObject() override;

    Transform& transform() const { return *transform_; }
    Scene& scene() const { return *scene_; }

    int layer() const { return layer_; }
    /// Layers are 0..31; other values are reported and ignored.
    void setLayer(int layer);
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(const std::string& tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Activating calls `awake` (first time) and `onEnable` on enabled components of the objects that
    /// become active; deactivating calls `onDisable` and stops their sequences.
    void setActive(bool active);

    /// The template this object was built from, if any.
    const std::shared_ptr<const Prefab>& prefab() const { return prefab_; }

    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        attach(std::move(component));
        return ref;
    }

    template <class T>
    T* getComponent() const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) {
                return t;
            }
        }
        return nullptr;
    }

    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) {
                out.push_back(t);
            }
        }
        return out;
    }

    /// This object's component, or the first one found depth first in its children.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) {
            return nullptr;
        }
        if (T* t = getComponent<T>()) {
            return t;
        }
        for (Transform* child : transform_->children()) {
            if (T* t = child->gameObject().getComponentInChildren<T>(includeInactive)) {
                return t;
            }
        }
        return nullptr;
    }

    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        collectInChildren(out, includeInactive);
        return out;
    }

    template <class T>
    T* getComponentInParent() const {
        for (const Transform* t = transform_; t; t = t->parent()) {
            if (T* found = t->gameObject().getComponent<T>()) {
                return found;
            }
        }
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Prefab;
    friend class Transform;
    friend class detail::Runtime;

    explicit GameObject(std::string name);
    void attach(std::unique_ptr<Component> component);

    template <class T>
    void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) {
            return;
        }
        for (T* t : getComponents<T>()) {
            out.push_back(t);
        }
        for (Transform* child : transform_->children()) {
            child->gameObject().collectInChildren(out, includeInactive);
        }
    }

    std::vector<std::unique_ptr<Component>> components_;
    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    std::shared_ptr<const Prefab> prefab_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
};

template <class T>
T* Component::getComponent() const {
    return gameObject_->getComponent<T>();
}

} // namespace engine
