/*
 * Runs particles through a fixed order of work: live ones age, move and bounce, then the emission
 * cycle adds new ones, and at the end the objects that were hit get their messages. Enabling just
 * leaves a start pending; the next step or control call settles it before doing anything else.
 * Whether the system still plays depends on the emitting flag and the particle list together, and
 * is checked again where either may have run out. Particles stay in simulation space, while
 * collisions are worked out in world space and converted back.
 */
#include "engine/particles/ParticleSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float kMinDuration = 0.05f;
constexpr float kSurfaceOffset = 1e-3f; // keeps a bounced particle off the surface it hit

/// Calls `onParticleCollision(other)` on the enabled components of `receiver`.
void deliver(const Ref<GameObject>& receiver, const Ref<GameObject>& other) {
    if (!receiver || !other) {
        return;
    }
    // Callbacks may add, remove or destroy components, so the loop runs over a copy of references,
    // and each is tested again just before its call.
    std::vector<Ref<Component>> components;
    for (const auto& c : receiver->components()) {
        components.emplace_back(c.get());
    }
    for (const auto& c : components) {
        if (c && other && c->isActiveAndEnabled()) {
            c->onParticleCollision(*other);
        }
    }
}

} // namespace

ParticleSystem::ParticleSystem() : random_(Random::generator().next()) {}

std::vector<ParticleSystem*> ParticleSystem::withChildren(bool include) {
    return include ? gameObject().getComponentsInChildren<ParticleSystem>(true) : std::vector{this};
}

void ParticleSystem::play(bool children) {
    for (ParticleSystem* ps : withChildren(children)) {
        // Settling a pending start first keeps `play` from starting a cycle that the next step
        // would start over.
        ps->applyPendingStart();
        if (!ps->emitting_) {
            ps->beginCycle();
        }
    }
}

void ParticleSystem::stop(StopBehavior behavior, bool children) {
    for (ParticleSystem* ps : withChildren(children)) {
        // A start still pending would otherwise begin a cycle at the next step and undo this stop.
        ps->applyPendingStart();
        ps->emitting_ = false;
        if (behavior == StopBehavior::StopEmittingAndClear) {
            ps->particles_.clear();
        }
        ps->finishIfDone();
    }
}

void ParticleSystem::clear(bool children) {
    for (ParticleSystem* ps : withChildren(children)) {
        ps->applyPendingStart();
        ps->particles_.clear();
        ps->finishIfDone();
    }
}

void ParticleSystem::emit(int count) {
    applyPendingStart();
    spawn(count);
}

void ParticleSystem::onDisable() {
    particles_.clear();
    collisionEvents_.clear();
    playing_ = emitting_ = startPending_ = false;
}

void ParticleSystem::lateUpdate() {
    simulate(Time::deltaTime());
}

void ParticleSystem::applyPendingStart() {
    if (startPending_) {
        // The mark is used up even when `playOnAwake` is off, so turning that on later starts
        // nothing until the next enable.
        startPending_ = false;
        if (main.playOnAwake) {
            beginCycle();
        }
    }
}

void ParticleSystem::beginCycle() {
    time_ = 0.0f;
    emitDebt_ = 0.0f;
    playing_ = emitting_ = true;
}

void ParticleSystem::finishIfDone() {
    if (!emitting_ && particles_.empty()) {
        playing_ = false;
    }
}

glm::mat4 ParticleSystem::simulationToWorld() const {
    return main.simulationSpace == SimulationSpace::Local ? transform().localToWorldMatrix()
                                                          : glm::mat4(1.0f);
}

void ParticleSystem::simulate(float seconds) {
    applyPendingStart();
    collisionEvents_.clear();
    if (seconds <= 0.0f) {
        return;
    }
    const size_t limit = static_cast<size_t>(std::max(main.maxParticles, 0));
    if (particles_.size() > limit) {
        particles_.resize(limit); // a lowered limit removes the newest particles
    }
    // Live particles move before emission, so a new particle ends this step at its start position
    // with its full lifetime.
    updateParticles(seconds);
    if (emitting_) {
        runEmission(seconds);
    }
    // Emission may just have ended, so this check follows it. Messages go last because their
    // callbacks may stop, clear or disable this system.
    finishIfDone();
    sendCollisionMessages();
}

void ParticleSystem::updateParticles(float dt) {
    const bool colliding = collision.enabled;
    const glm::mat4 toWorld = simulationToWorld();
    const glm::mat4 toLocal = glm::inverse(toWorld);
    // The inverse undoes rotation and scale, so the fall in world space stays the same: at a scale
    // of 2 the local gravity is halved. The 3x3 part leaves out the translation.
    const glm::vec3 gravity = glm::mat3(toLocal) * (Physics::gravity() * main.gravityModifier);
    for (Particle& p : particles_) {
        p.remainingLifetime -= dt;
        if (p.remainingLifetime <= 0.0f) {
            continue;
        }
        p.velocity += gravity * dt;
        const glm::vec3 from = p.position;
        p.position += p.velocity * dt;
        if (colliding && collide(p, from, toWorld, toLocal)) {
            p.remainingLifetime -= collision.lifetimeLoss * p.startLifetime;
        }
    }
    std::erase_if(particles_, [](const Particle& p) { return p.remainingLifetime <= 0.0f; });
}

bool ParticleSystem::collide(Particle& p, const glm::vec3& from, const glm::mat4& toWorld,
                             const glm::mat4& toLocal) {
    const glm::vec3 start = glm::vec3(toWorld * glm::vec4(from, 1.0f));
    const glm::vec3 end = glm::vec3(toWorld * glm::vec4(p.position, 1.0f));
    const float distance = glm::length(end - start);
    if (distance < 1e-6f) {
        return false;
    }
    // The ray covers the whole path of this step, so a fast particle does not jump over a thin
    // collider.
    const auto hit = Physics::raycast(Ray(start, (end - start) / distance), distance, collision.collidesWith,
                                      QueryTriggerInteraction::Ignore);
    if (!hit || !hit->collider) {
        return false;
    }
    const glm::mat3 toWorldDir(toWorld);
    const glm::vec3 velocity = toWorldDir * p.velocity;
    if (collision.sendCollisionMessages) {
        collisionEvents_.push_back({Ref<GameObject>(hit->collider->gameObject()),
                                    {hit->point, hit->normal, velocity, hit->collider.get()}});
    }
    p.position = glm::vec3(toLocal * glm::vec4(hit->point + hit->normal * kSurfaceOffset, 1.0f));
    // The bounce scales the whole reflected velocity: (3, -4, 0) on a floor with normal (0, 1, 0)
    // and bounce 0.5 leaves as (1.5, 2, 0).
    p.velocity = glm::mat3(toLocal) * (glm::reflect(velocity, hit->normal) * collision.bounce);
    return true;
}

void ParticleSystem::runEmission(float dt) {
    // With a duration of 0 a looping system would take steps of 0 and never leave the loop below,
    // hence the minimum.
    const float duration = std::max(main.duration, kMinDuration);
    float remaining = dt;
    while (remaining > 0.0f && emitting_) {
        // Steps are cut at the end of the cycle: 0.3 s from 4.9 in a looping 5 s cycle runs as 0.1
        // and then 0.2 in the next one.
        const float step = std::min(remaining, duration - time_);
        if (emission.enabled) {
            for (const ParticleBurst& burst : emission.bursts) {
                // The start counts and the end does not, so a burst on the border between two
                // steps fires once.
                if (burst.time >= time_ && burst.time < time_ + step) {
                    spawn(burst.count);
                }
            }
            emitDebt_ += std::max(emission.rateOverTime, 0.0f) * step;
            // At 10 per second and steps of 0.016 s the debt grows by 0.16, so the seventh step
            // emits one and keeps 0.12. Particles refused by the limit are not owed again.
            const int due = static_cast<int>(emitDebt_);
            emitDebt_ -= static_cast<float>(due);
            spawn(due);
        }
        time_ += step;
        remaining -= step;
        if (time_ >= duration) {
            if (main.loop) {
                time_ = 0.0f;
            } else {
                time_ = duration;
                emitting_ = false;
            }
        }
    }
}

void ParticleSystem::spawn(int count) {
    // The room can be negative after the limit was lowered; the count then is too, and the loop
    // does not run.
    const int room = std::max(main.maxParticles, 0) - particleCount();
    count = std::min(count, room);
    const bool world = main.simulationSpace == SimulationSpace::World;
    for (int i = 0; i < count; ++i) {
        glm::vec3 position{0.0f};
        glm::vec3 direction{0.0f, 0.0f, 1.0f};
        if (shape.enabled) {
            switch (shape.shape) {
            case ParticleShapeModule::Shape::Sphere: {
                const glm::vec3 p = random_.insideUnitSphere();
                const float length = glm::length(p);
                direction = length > 1e-6f ? p / length : random_.onUnitSphere();
                position = p * shape.radius;
                break;
            }
            case ParticleShapeModule::Shape::Cone: {
                // Points farther out on the base disc tilt farther, up to `angle` at the rim.
                const glm::vec2 p = random_.insideUnitCircle();
                const float length = glm::length(p);
                // With an angle of 25 a point halfway out tilts by 12.5 degrees. Sine and cosine
                // keep the direction at unit length, so the start speed alone sets how fast it
                // flies.
                const float tilt = glm::radians(shape.angle) * length;
                const glm::vec2 outward = length > 1e-6f ? p / length : glm::vec2(0.0f);
                direction = glm::vec3(outward * std::sin(tilt), std::cos(tilt));
                position = glm::vec3(p * shape.radius, 0.0f);
                break;
            }
            case ParticleShapeModule::Shape::Box:
                position =
                    (glm::vec3(random_.value(), random_.value(), random_.value()) - 0.5f) * shape.boxSize;
                break;
            }
        }
        Particle particle;
        const float speed = main.startSpeed.evaluate(random_);
        particle.position = world ? transform().transformPoint(position) : position;
        particle.velocity = (world ? transform().transformDirection(direction) : direction) * speed;
        particle.color = main.startColor.evaluate(random_);
        particle.size = main.startSize.evaluate(random_);
        particle.startLifetime = particle.remainingLifetime = main.startLifetime.evaluate(random_);
        if (particle.startLifetime > 0.0f) {
            particles_.push_back(particle);
        }
    }
}

int ParticleSystem::getCollisionEvents(const GameObject& other,
                                       std::vector<ParticleCollisionEvent>& out) const {
    out.clear();
    for (const auto& [object, event] : collisionEvents_) {
        if (object.get() == &other) {
            out.push_back(event);
        }
    }
    return static_cast<int>(out.size());
}

std::vector<ParticleCollisionEvent> ParticleSystem::getCollisionEvents(const GameObject& other) const {
    std::vector<ParticleCollisionEvent> out;
    getCollisionEvents(other, out);
    return out;
}

void ParticleSystem::sendCollisionMessages() {
    // Each object hit is collected once, so ten particles hitting it in one step cause one call.
    // The separate list also stays valid if a callback clears the events.
    std::vector<Ref<GameObject>> hitObjects;
    for (const auto& [object, event] : collisionEvents_) {
        if (object && std::find(hitObjects.begin(), hitObjects.end(), object) == hitObjects.end()) {
            hitObjects.push_back(object);
        }
    }
    const Ref<GameObject> self(gameObject());
    for (const auto& hit : hitObjects) {
        // The object hit hears from the particle system's object, and the particle system's object
        // hears which object its particles hit.
        deliver(hit, self);
        if (hit != self) {
            deliver(self, hit);
        }
    }
}

} // namespace engine
