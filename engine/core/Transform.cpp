/*
 * Keeps a tree of transforms in which each node stores its position, rotation and scale relative
 * to its parent, and derives world values by walking up the parent links. Nothing world-space is
 * cached, so a change to a parent shows in its descendants on the next query, and each query costs
 * time proportional to depth. World setters convert their input into the parent's space and write
 * the local fields. Parent and child links mirror each other, so re-parenting updates both sides
 * and then informs the runtime.
 */
#include "engine/core/Transform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/math/MathUtils.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) {
        return;
    }
    // `isChildOf` walks up from the new parent, so this catches any link that would close a loop.
    // The upward walks and recursive getters would never end on a cycle.
    if (parent && (parent == this || parent->isChildOf(*this))) {
        Log::error(fmt::format("Cannot parent '{}' under its own descendant '{}'.", name(), parent->name()));
        return;
    }
    // World values are read before the links change, because the getters go through `parent_` and
    // would otherwise use the new parent.
    const glm::vec3 worldPos = position();
    const glm::quat worldRot = rotation();
    const glm::vec3 worldScale = lossyScale();
    if (parent_) {
        std::erase(parent_->children_, this);
    }
    parent_ = parent;
    if (parent_) {
        parent_->children_.push_back(this);
        // Only a non-null parent triggers a scene move; detaching to null leaves the object in its
        // current scene.
        detail::Runtime::get().moveToScene(gameObject(), parent_->gameObject().scene());
    }
    if (worldPositionStays) {
        setPositionAndRotation(worldPos, worldRot);
        const glm::vec3 parentScale = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        // Divides out the new parent's world scale per axis: world scale 3 under a parent of 2
        // gives local 1.5. A zero parent axis gives 0 rather than a division by zero.
        localScale_ = glm::vec3(parentScale.x != 0.0f ? worldScale.x / parentScale.x : 0.0f,
                                parentScale.y != 0.0f ? worldScale.y / parentScale.y : 0.0f,
                                parentScale.z != 0.0f ? worldScale.z / parentScale.z : 0.0f);
    }
    detail::Runtime::get().refreshActive(gameObject());
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) {
        t = t->parent_;
    }
    return *t;
}

// The walk starts at this transform itself, so a transform counts as its own child here.
bool Transform::isChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == &ancestor) {
            return true;
        }
    }
    return false;
}

Transform* Transform::getChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Log::error(
            fmt::format("Child index {} out of range for '{}' ({} children).", index, name(), childCount()));
        return nullptr;
    }
    return children_[static_cast<size_t>(index)];
}

Transform* Transform::find(const std::string& childName) const {
    for (Transform* child : children_) {
        if (child->name() == childName) {
            return child;
        }
    }
    return nullptr;
}

const Transform* Transform::findInHierarchy(const std::string& wanted) const {
    if (name() == wanted) {
        return this;
    }
    for (const Transform* child : children_) {
        if (const Transform* found = child->findInHierarchy(wanted)) {
            return found;
        }
    }
    return nullptr;
}

int Transform::siblingIndex() const {
    if (!parent_) {
        return 0;
    }
    const auto& siblings = parent_->children_;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) {
        return;
    }
    auto& siblings = parent_->children_;
    std::erase(siblings, this);
    // Clamped after the removal, so the index refers to the list without this transform. With
    // three siblings, index 5 becomes 2, which is the last place; negative values become 0.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

void Transform::setAsLastSibling() {
    // A deliberately oversized index that relies on the clamp in `setSiblingIndex`.
    setSiblingIndex(1 << 30);
}
void Transform::setAsFirstSibling() {
    setSiblingIndex(0);
}

glm::vec3 Transform::localEulerAngles() const {
    return engine::eulerAngles(localRotation_);
}
void Transform::setLocalEulerAngles(const glm::vec3& degrees) {
    localRotation_ = quatFromEuler(degrees);
}

glm::vec3 Transform::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(const glm::vec3& p) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
}

glm::quat Transform::rotation() const {
    // The parent's rotation goes on the left, so the local one applies first. Normalizing stops
    // rounding error from building up along the chain.
    return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

void Transform::setRotation(const glm::quat& r) {
    // Solves parent * local = r for the local rotation.
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * r : r);
}

glm::vec3 Transform::eulerAngles() const {
    return engine::eulerAngles(rotation());
}
void Transform::setEulerAngles(const glm::vec3& degrees) {
    setRotation(quatFromEuler(degrees));
}

void Transform::setPositionAndRotation(const glm::vec3& p, const glm::quat& r) {
    setPosition(p);
    setRotation(r);
}

glm::vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

glm::mat4 Transform::localToWorldMatrix() const {
    // Read right to left: scale, then rotate, then translate.
    glm::mat4 local = glm::translate(glm::mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                      glm::scale(glm::mat4(1.0f), localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

glm::mat4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

glm::vec3 Transform::transformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::transformDirection(const glm::vec3& d) const {
    return rotation() * d;
}

glm::vec3 Transform::transformVector(const glm::vec3& v) const {
    // With w = 0 the translation column drops out; points use w = 1 to include it.
    return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0.0f));
}

glm::vec3 Transform::inverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::inverseTransformDirection(const glm::vec3& d) const {
    return glm::inverse(rotation()) * d;
}

glm::vec3 Transform::inverseTransformVector(const glm::vec3& v) const {
    return glm::vec3(worldToLocalMatrix() * glm::vec4(v, 0.0f));
}

glm::vec3 Transform::forward() const {
    return rotation() * kForward;
}
glm::vec3 Transform::up() const {
    return rotation() * kUp;
}
glm::vec3 Transform::right() const {
    return rotation() * kRight;
}

void Transform::setForward(const glm::vec3& f) {
    setRotation(lookRotation(f, kUp));
}

void Transform::setUp(const glm::vec3& u) {
    // The shortest rotation taking +y onto u.
    const glm::vec3 to = glm::normalize(u);
    const float d = glm::dot(kUp, to);
    // Near the opposite direction both 1 + d and the cross product approach zero, leaving nothing
    // reliable to normalize, so a half turn about the right axis is used.
    if (d < -0.99999f) {
        setRotation(glm::angleAxis(glm::pi<float>(), kRight));
        return;
    }
    const glm::vec3 axis = glm::cross(kUp, to);
    // Normalizing (1 + dot, cross) yields the half-angle quaternion without trigonometry. For u =
    // +x, d is 0 and the axis is -z, which gives a turn of -90 degrees about z.
    setRotation(glm::normalize(glm::quat(1.0f + d, axis.x, axis.y, axis.z)));
}

void Transform::lookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    const glm::vec3 dir = target - position();
    // A target at practically the same position gives no direction, so the rotation is left
    // unchanged.
    if (glm::length(dir) > 1e-6f) {
        setRotation(lookRotation(dir, worldUp));
    }
}

void Transform::lookAt(const Transform& target, const glm::vec3& worldUp) {
    lookAt(target.position(), worldUp);
}

void Transform::translate(const glm::vec3& delta, bool relativeToSelf) {
    setPosition(position() + (relativeToSelf ? transformDirection(delta) : delta));
}

void Transform::rotate(const glm::vec3& eulerDegrees, bool relativeToSelf) {
    const glm::quat r = quatFromEuler(eulerDegrees);
    if (relativeToSelf) {
        // Multiplying on the right turns about the object's own axes; the other branch multiplies
        // the world rotation on the left to turn about world axes.
        localRotation_ = glm::normalize(localRotation_ * r);
    } else {
        setRotation(r * rotation());
    }
}

void Transform::rotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
    const glm::quat r = angleAxis(degrees, axis);
    // Rotates the offset from the pivot: a half turn about y around (1, 0, 0) takes (3, 0, 0) to
    // (-1, 0, 0). The next line turns the object by the same amount, so it keeps its facing
    // relative to the pivot.
    setPosition(point + r * (position() - point));
    setRotation(r * rotation());
}

} // namespace engine
