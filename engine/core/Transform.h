#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <vector>

namespace engine {

/// Placement of a scene object: local position, rotation and scale relative to its parent.
class Transform final : public Component {
public:
    Transform() = default;

    Transform* parent() const { return parent_; }
    /// Re-parents (null: to the scene root). With `worldPositionStays` the world placement is kept.
    void setParent(Transform* parent, bool worldPositionStays = true);
    Transform& root();
    bool isChildOf(const Transform& ancestor) const;
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* getChild(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    /// Direct child with this name, or null.
    Transform* find(const std::string& name) const;
    /// This transform or the first one below it (depth first) with this name, or null.
    const Transform* findInHierarchy(const std::string& name) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling();
    void setAsFirstSibling();

    const glm::vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const glm::vec3& p) { localPosition_ = p; }
    const glm::quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const glm::quat& r) { localRotation_ = glm::normalize(r); }
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalScale(const glm::vec3& s) { localScale_ = s; }
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 position() const;
    void setPosition(const glm::vec3& p);
    glm::quat rotation() const;
    void setRotation(const glm::quat& r);
    glm::vec3 eulerAngles() const;
    void setEulerAngles(const glm::vec3& degrees);
    void setPositionAndRotation(const glm::vec3& p, const glm::quat& r);
    /// World scale as the product of the scales up the hierarchy (exact without rotated, non-uniform
    /// parents).
    glm::vec3 lossyScale() const;

    glm::mat4 localToWorldMatrix() const;
    glm::mat4 worldToLocalMatrix() const;
    glm::vec3 transformPoint(const glm::vec3& p) const;
    glm::vec3 transformDirection(const glm::vec3& d) const; ///< rotation only
    glm::vec3 transformVector(const glm::vec3& v) const;    ///< rotation and scale
    glm::vec3 inverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 inverseTransformDirection(const glm::vec3& d) const;
    glm::vec3 inverseTransformVector(const glm::vec3& v) const;

    glm::vec3 forward() const;
    glm::vec3 up() const;
    glm::vec3 right() const;
    void setForward(const glm::vec3& f);
    void setUp(const glm::vec3& u);
    /// Turns +z toward the target point, keeping +y as close to `worldUp` as possible.
    void lookAt(const glm::vec3& target, const glm::vec3& worldUp = {0.0f, 1.0f, 0.0f});
    void lookAt(const Transform& target, const glm::vec3& worldUp = {0.0f, 1.0f, 0.0f});
    void translate(const glm::vec3& delta, bool relativeToSelf = false);
    /// Rotates by Euler degrees about the local axes (or world axes).
    void rotate(const glm::vec3& eulerDegrees, bool relativeToSelf = true);
    void rotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees);

private:
    friend class GameObject;
    friend class detail::Runtime;

    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
};

} // namespace engine
