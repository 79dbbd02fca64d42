#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/physics/Rigidbody.h"

#include <cstdint>
#include <glm/glm.hpp>

namespace engine {

namespace detail {
class PhysicsWorld;
}

/// Base of the joints that tie the rigidbody on this object to `connectedBody` (or to a fixed point of
/// the world when there is none). The joint meets at `anchor` on this body and at `connectedAnchor` on
/// the other. It takes hold at the next physics step after it is enabled or changed, from the placement
/// of the bodies at that moment.
class Joint : public Component {
public:
    Rigidbody* connectedBody() const { return connectedBody_.get(); }
    void setConnectedBody(Rigidbody* body);
    /// Anchor point in this object's space.
    const glm::vec3& anchor() const { return anchor_; }
    void setAnchor(const glm::vec3& anchor);
    /// Anchor point in the connected body's object space, or in world space without a connected body.
    const glm::vec3& connectedAnchor() const { return connectedAnchor_; }
    void setConnectedAnchor(const glm::vec3& anchor);
    /// When set, the joint computes `connectedAnchor` when it takes hold, so that both anchors meet where
    /// the bodies stand.
    bool autoConfigureConnectedAnchor() const { return autoConfigureConnectedAnchor_; }
    void setAutoConfigureConnectedAnchor(bool autoConfigure);
    /// Whether the two connected bodies collide with each other (off by default).
    bool enableCollision() const { return enableCollision_; }
    void setEnableCollision(bool enable);

protected:
    Joint() = default;
    /// Call after any change of a joint setting: the joint is rebuilt at the next physics step.
    void changed() { ++version_; }

private:
    friend class detail::PhysicsWorld;

    void onEnable() override;
    void onDisable() override;

    Ref<Rigidbody> connectedBody_;
    glm::vec3 anchor_{0.0f};
    glm::vec3 connectedAnchor_{0.0f};
    bool autoConfigureConnectedAnchor_ = true;
    bool enableCollision_ = false;
    std::uint64_t version_ = 0;
};

} // namespace engine
