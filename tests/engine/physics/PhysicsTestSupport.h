#pragma once

#include "engine/core/GameObject.h"

#include <glm/glm.hpp>
#include <string>

namespace plumo::test {

/// A new object at `position` carrying a component of type C.
template <class C>
C& spawn(const std::string& name, const glm::vec3& position) {
    engine::GameObject& object = engine::GameObject::create(name);
    object.transform().setPosition(position);
    return object.addComponent<C>();
}

} // namespace plumo::test
