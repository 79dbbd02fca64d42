/*
 * Builds, copies, finds and switches scene objects, leaving the bookkeeping across objects to the
 * runtime. An object owns its components, and attaching one links it to the object before the
 * runtime hears of it.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Log.h"
#include "engine/core/Prefab.h"
#include "engine/core/Runtime.h"

namespace engine {

GameObject::GameObject(std::string name) : Object(std::move(name)) {}

GameObject::~GameObject() {
    liveness()->alive = false;
    // Components go in reverse order, the Transform last.
    while (!components_.empty()) {
        // Popped one at a time because a vector's own clean-up does not promise an order.
        components_.pop_back();
    }
}

GameObject& GameObject::create(std::string name, Transform* parent) {
    return detail::Runtime::get().createObject(std::move(name), parent);
}

GameObject& GameObject::instantiate(const GameObject& original, Transform* parent) {
    GameObject* copy = nullptr;
    // With a template, layer and tag come from what the template builds. Without one they are
    // copied here, but components and children are not.
    if (original.prefab_) {
        copy = &original.prefab_->instantiate(parent);
    } else {
        copy = &create(original.name(), parent);
        copy->setLayer(original.layer_);
        copy->tag_ = original.tag_;
    }
    copy->setName(original.name());
    copy->transform().setLocalScale(original.transform().localScale());
    copy->transform().setPositionAndRotation(original.transform().position(),
                                             original.transform().rotation());
    copy->setActive(original.activeSelf_);
    return *copy;
}

GameObject* GameObject::find(const std::string& name) {
    return detail::Runtime::get().findObject(
        [&](const GameObject& o) { return o.activeInHierarchy_ && o.name() == name; });
}

GameObject* GameObject::findWithTag(const std::string& tag) {
    return detail::Runtime::get().findObject(
        [&](const GameObject& o) { return o.activeInHierarchy_ && o.tag_ == tag; });
}

void GameObject::setLayer(int layer) {
    if (layer < 0 || layer >= kLayerCount) {
        // The text spells out 0..31, so it has to change together with `kLayerCount`.
        Log::error(fmt::format("Layer {} of '{}' is outside 0..31.", layer, name()));
        return;
    }
    layer_ = layer;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) {
        return;
    }
    // Only the object's own flag changes here; `activeInHierarchy_` is left to the runtime's
    // refresh.
    activeSelf_ = active;
    detail::Runtime::get().refreshActive(*this);
}

void GameObject::attach(std::unique_ptr<Component> component) {
    // The reference outlives the move below, since only the owning pointer moves and the component
    // stays where it is.
    Component& c = *component;
    c.gameObject_ = this;
    components_.push_back(std::move(component));
    detail::Runtime::get().attached(c);
}

} // namespace engine
