#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine {

class RandomGenerator;

/// A value picked uniformly between two bounds for each particle (a constant when they are equal).
struct MinMaxFloat {
    float min = 0.0f;
    float max = 0.0f;

    MinMaxFloat() = default;
    MinMaxFloat(float value) : min(value), max(value) {}
    MinMaxFloat(float low, float high) : min(low), max(high) {}
    float evaluate(RandomGenerator& random) const;
};

/// A colour picked between two colours for each particle (a constant when they are equal).
struct MinMaxColor {
    glm::vec4 min{1.0f};
    glm::vec4 max{1.0f};

    MinMaxColor() = default;
    MinMaxColor(const glm::vec4& color) : min(color), max(color) {}
    MinMaxColor(const glm::vec4& low, const glm::vec4& high) : min(low), max(high) {}
    glm::vec4 evaluate(RandomGenerator& random) const;
};

/// Space in which live particles are kept.
enum class SimulationSpace {
    Local, ///< relative to the system's transform: particles move with it
    World, ///< particles stay where they were emitted
};

/// What a system emits and how long it runs.
struct ParticleMainModule {
    float duration = 5.0f; ///< seconds of one emission cycle
    bool loop = true;
    bool playOnAwake = true; ///< (re)start whenever the system becomes active
    MinMaxFloat startLifetime{5.0f};
    MinMaxFloat startSpeed{5.0f};
    MinMaxFloat startSize{1.0f};
    MinMaxColor startColor;
    /// Multiplier of the world gravity (0, -9.81, 0).
    float gravityModifier = 0.0f;
    /// The particle limit: no particle is emitted beyond it, and a lowered limit removes the newest.
    int maxParticles = 1000;
    SimulationSpace simulationSpace = SimulationSpace::Local;
};

/// A number of particles emitted at once at a time of the emission cycle.
struct ParticleBurst {
    float time = 0.0f;
    int count = 0;
};

/// When particles are emitted during the cycle.
struct ParticleEmissionModule {
    bool enabled = true;
    /// Particles per second.
    float rateOverTime = 10.0f;
    std::vector<ParticleBurst> bursts;
};

/// Where particles start and in which direction they fly, in the system's local space.
struct ParticleShapeModule {
    enum class Shape {
        Sphere, ///< inside a ball of `radius`, flying outward
        Cone,   ///< from a disc of `radius` facing +z, spreading up to `angle` degrees from +z
        Box,    ///< inside a box of `boxSize`, flying along +z
    };

    bool enabled = true; ///< when off, particles start at the origin flying along +z
    Shape shape = Shape::Cone;
    float angle = 25.0f;
    float radius = 1.0f;
    glm::vec3 boxSize{1.0f};
};

/// Collisions of moving particles with physics colliders.
struct ParticleCollisionModule {
    bool enabled = false;
    /// Layers of the colliders that particles hit.
    std::uint32_t collidesWith = 0xffffffffu;
    /// Record collision events and call `onParticleCollision` on both objects.
    bool sendCollisionMessages = false;
    /// Fraction of the speed kept when bouncing off a collider.
    float bounce = 1.0f;
    /// Fraction of its start lifetime a particle loses at each hit; it dies when none is left.
    float lifetimeLoss = 0.0f;
};

} // namespace engine
