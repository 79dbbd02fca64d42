/*
 * Builds object trees from a stored builder, holding back activation with a construction scope
 * until the tree is complete.
 */
#include "engine/core/Prefab.h"

#include "engine/core/GameObject.h"
#include "engine/core/Runtime.h"

namespace engine {

std::shared_ptr<Prefab> Prefab::create(std::string name, Builder builder) {
    return std::shared_ptr<Prefab>(new Prefab(std::move(name), std::move(builder)));
}

GameObject& Prefab::instantiate(Transform* parent) const {
    detail::Runtime::ConstructionScope scope;
    GameObject& root = GameObject::create(name_, parent);
    // Set before the builder runs, so the builder already sees the link.
    root.prefab_ = shared_from_this();
    builder_(root);
    return root;
}

GameObject& Prefab::instantiate(const glm::vec3& position, const glm::quat& rotation,
                                Transform* parent) const {
    // This outer scope keeps activation waiting until the position is set too.
    detail::Runtime::ConstructionScope scope;
    GameObject& root = instantiate(parent);
    root.transform().setPositionAndRotation(position, rotation);
    return root;
}

} // namespace engine
