#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <string>

namespace engine {

class GameObject;
class Transform;

/// An object template: a named builder that fills a fresh root object with components and children.
/// `awake` and `onEnable` of everything it builds run after the builder returns, so components can
/// find each other. Objects built from a template remember it, so copying them re-runs it.
class Prefab : public std::enable_shared_from_this<Prefab> {
public:
    using Builder = std::function<void(GameObject& root)>;

    static std::shared_ptr<Prefab> create(std::string name, Builder builder);

    const std::string& name() const { return name_; }
    GameObject& instantiate(Transform* parent = nullptr) const;
    GameObject& instantiate(const glm::vec3& position, const glm::quat& rotation,
                            Transform* parent = nullptr) const;

private:
    Prefab(std::string name, Builder builder) : name_(std::move(name)), builder_(std::move(builder)) {}

    std::string name_;
    Builder builder_;
};

} // namespace engine
