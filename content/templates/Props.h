#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"

#include <functional>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string>

namespace engine {
class Mesh;
class Texture2D;
} // namespace engine

namespace content {

/// A lit, plain-coloured mesh object at a local position under `parent` (a root object without one).
engine::GameObject& prop(const std::string& name, std::shared_ptr<engine::Mesh> mesh, const glm::vec4& color,
                         const glm::vec3& localPosition, engine::Transform* parent = nullptr);

/// An empty child of `parent` at a local position.
engine::Transform& marker(engine::GameObject& parent, const std::string& name,
                          const glm::vec3& localPosition = glm::vec3(0.0f));

/// An inactive scene object built by `builder`, kept as the template the game copies.
engine::GameObject& templateOf(const std::string& name, std::function<void(engine::GameObject&)> builder);

/// A one-pixel picture of `colour`, standing in for drawn pictures and icons.
std::shared_ptr<engine::Texture2D> swatch(const glm::vec4& colour);

/// A soft round contact shadow of `size` (x and z extent) lying just above the floor under `parent`.
engine::GameObject& shadowUnder(engine::Transform& parent, const glm::vec2& size);

} // namespace content
