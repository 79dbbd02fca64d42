#pragma once

#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/particles/Particle.h"
#include "engine/particles/ParticleCollisionEvent.h"
#include "engine/particles/ParticleSystemModules.h"

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <utility>
#include <vector>

namespace engine {

class GameObject;

/// A CPU particle system. Each frame, in its `lateUpdate` and with the scaled frame time, it ages,
/// accelerates and moves its particles, lets moving particles collide when the collision module is on,
/// and emits new ones over its emission cycle. Activating its object restarts it when
/// `main.playOnAwake` is set (at its next step, so settings made right after creation count);
/// deactivating stops it and removes its particles.
class ParticleSystem final : public Component {
public:
    enum class StopBehavior {
        StopEmitting,         ///< live particles finish their lives
        StopEmittingAndClear, ///< live particles are removed too
    };

    ParticleSystem();

    ParticleMainModule main;
    ParticleEmissionModule emission;
    ParticleShapeModule shape;
    ParticleCollisionModule collision;

    /// Starts the emission cycle from its beginning unless the system is emitting already.
    void play(bool withChildren = false);
    void stop(StopBehavior behavior = StopBehavior::StopEmitting, bool withChildren = false);
    /// Removes every live particle.
    void clear(bool withChildren = false);
    /// Emits `count` particles now (within the particle limit), also while the system is stopped.
    void emit(int count);
    /// Advances the system by `seconds`; the frame loop does this every frame.
    void simulate(float seconds);

    /// True from `play` until the system stopped emitting and its last particle died.
    bool isPlaying() const { return playing_ || playOnAwakePending(); }
    bool isEmitting() const { return emitting_ || playOnAwakePending(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    /// Seconds into the current emission cycle.
    float time() const { return time_; }
    /// The live particles, oldest first, in simulation space.
    const std::vector<Particle>& particles() const { return particles_; }
    /// Turns simulation-space positions into world positions.
    glm::mat4 simulationToWorld() const;

    /// The collisions with `other` in the last step (with `collision.sendCollisionMessages` on), appended
    /// to `out` after clearing it; returns their number.
    int getCollisionEvents(const GameObject& other, std::vector<ParticleCollisionEvent>& out) const;
    std::vector<ParticleCollisionEvent> getCollisionEvents(const GameObject& other) const;

    void onEnable() override { startPending_ = true; }
    void onDisable() override;
    void lateUpdate() override;

private:
    bool playOnAwakePending() const { return startPending_ && main.playOnAwake; }
    void applyPendingStart();
    void beginCycle();
    void updateParticles(float dt);
    bool collide(Particle& particle, const glm::vec3& from, const glm::mat4& toWorld,
                 const glm::mat4& toLocal);
    void runEmission(float dt);
    void spawn(int count);
    void finishIfDone();
    void sendCollisionMessages();
    std::vector<ParticleSystem*> withChildren(bool include);

    RandomGenerator random_;
    std::vector<Particle> particles_;
    std::vector<std::pair<Ref<GameObject>, ParticleCollisionEvent>> collisionEvents_;
    float time_ = 0.0f;
    float emitDebt_ = 0.0f; // fractional particles owed by the emission rate
    bool playing_ = false;
    bool emitting_ = false;
    bool startPending_ = false;
};

} // namespace engine
