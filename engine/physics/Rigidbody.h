#pragma once

#include "engine/core/Component.h"

#include <array>
#include <cstdint>
#include <glm/glm.hpp>

namespace engine {

namespace detail {
class PhysicsWorld;
}

/// Axes a rigidbody may not move along or turn about (world axes).
enum class RigidbodyConstraints : std::uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool hasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flags)) != 0;
}

/// How `addForce` and `addTorque` read their argument.
enum class ForceMode {
    Force,          ///< newtons (newton metres), spread over the next physics step
    Acceleration,   ///< metres (radians) per second squared, whatever the mass
    Impulse,        ///< newton seconds, applied at once at the next physics step
    VelocityChange, ///< metres (radians) per second, whatever the mass
};

/// Puts its object under physics. A dynamic body is moved by gravity, forces, contacts and joints and
/// writes its pose back to the Transform after every physics step; a kinematic body follows its Transform
/// and pushes dynamic bodies out of its way. Moving a dynamic body's Transform by code teleports it.
/// Colliders on the object and on children without a rigidbody of their own make up its shape; the
/// centre of mass is the object's origin.
class Rigidbody final : public Component {
public:
    float mass() const { return mass_; }
    /// Masses at or below zero are reported and ignored.
    void setMass(float mass);
    /// Linear damping per second (0: none).
    float drag() const { return drag_; }
    void setDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool use) { useGravity_ = use; }
    bool isKinematic() const { return isKinematic_; }
    void setIsKinematic(bool kinematic) { isKinematic_ = kinematic; }
    RigidbodyConstraints constraints() const { return constraints_; }
    void setConstraints(RigidbodyConstraints constraints) { constraints_ = constraints; }

    /// World velocity in metres per second, as of the last physics step or the last `setVelocity`.
    const glm::vec3& velocity() const { return velocity_; }
    /// Takes effect at the next physics step (and wakes the body); ignored by kinematic bodies.
    void setVelocity(const glm::vec3& velocity);
    /// World angular velocity in radians per second.
    const glm::vec3& angularVelocity() const { return angularVelocity_; }
    void setAngularVelocity(const glm::vec3& angularVelocity);

    /// Adds a force through the centre of mass for the next physics step; ignored by kinematic bodies.
    void addForce(const glm::vec3& force, ForceMode mode = ForceMode::Force);
    /// Adds a world torque for the next physics step; ignored by kinematic bodies.
    void addTorque(const glm::vec3& torque, ForceMode mode = ForceMode::Force);
    /// Pushes the body away from `position` (lowered by `upwardsModifier`, which lifts the push), fading
    /// linearly to zero at `radius` (no fading when the radius is 0); nothing beyond the radius.
    void addExplosionForce(float force, const glm::vec3& position, float radius, float upwardsModifier = 0.0f,
                           ForceMode mode = ForceMode::Force);

    /// True while the solver has put the body to rest.
    bool isSleeping() const { return sleeping_; }
    /// Wakes the body at the next physics step.
    void wakeUp();

private:
    friend class detail::PhysicsWorld;

    void onEnable() override;
    void onDisable() override;

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
    bool velocitySet_ = false;
    bool angularVelocitySet_ = false;
    bool wakeRequested_ = false;
    bool sleeping_ = false;
    std::array<glm::vec3, 4> pendingForces_{};  ///< by ForceMode, until the next physics step
    std::array<glm::vec3, 4> pendingTorques_{}; ///< by ForceMode
};

} // namespace engine
