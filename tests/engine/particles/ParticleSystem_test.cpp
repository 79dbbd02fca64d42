/*
 * Runs particle systems with a fixed step of 1/16 s and counts or inspects their particles after a
 * known number of frames. Most tests switch off steady emission and then add a burst, a rate or a
 * direct emit() call, so the expected count follows from the frame count. A particle born during a
 * step starts to age in the next one, while one emitted between frames already moves in the first.
 * The collision tests drop a particle on a floor and compare what both objects hear with the
 * events the system records.
 */
#include "engine/core/GameObject.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "support/TestWorld.h"

#include <vector>

using namespace engine;

namespace {

constexpr float kStep = 1.0f / 16.0f; // exact in binary, so emission counts are exact

class Particles : public plumo::test::TestWorld {
protected:
    // Sets the length of a frame, so 16 frames make one second.
    Particles() : TestWorld(kStep) {}

    /// A system that emits only what a test asks for.
    ParticleSystem& system(const std::string& name = "fx", Transform* parent = nullptr) {
        auto& ps = GameObject::create(name, parent).addComponent<ParticleSystem>();
        ps.emission.rateOverTime = 0.0f;
        // Long enough to outlast the tests that keep it, so there a count changes through
        // emission, clearing or the limit alone.
        ps.main.startLifetime = 100.0f;
        return ps;
    }
};

TEST_F(Particles, BurstsFireOncePerCycle) {
    ParticleSystem& ps = system();
    ps.main.duration = 1.0f;
    ps.main.loop = false;
    // Each burst is a time within the cycle and a number of particles.
    ps.emission.bursts = {{0.0f, 10}, {0.5f, 5}};

    // The first frame starts at t = 0 and already fires the first burst.
    runFrames(1);
    EXPECT_EQ(ps.particleCount(), 10);
    runFrames(7); // t = 0.5 is the start of the 9th frame
    EXPECT_EQ(ps.particleCount(), 10);
    runFrames(1);
    EXPECT_EQ(ps.particleCount(), 15);
    // Runs well past the duration of 1 s; without looping the bursts must not fire again.
    runSeconds(2.0f);
    EXPECT_EQ(ps.particleCount(), 15);
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_TRUE(ps.isPlaying()); // its particles still live

    ps.clear();
    ps.main.loop = true;
    ps.play();
    runSeconds(2.0f);
    // 2 s over a duration of 1 s give 2 * (10 + 5) = 30. The next burst is due at t = 2, the start
    // of a frame that hasn't run.
    EXPECT_EQ(ps.particleCount(), 30); // two cycles
    EXPECT_TRUE(ps.isEmitting());
}

TEST_F(Particles, RateOverTimeEmitsPerSecond) {
    ParticleSystem& ps = system();
    ps.emission.rateOverTime = 8.0f;
    runFrames(16);
    EXPECT_EQ(ps.particleCount(), 8);
    ps.emission.rateOverTime = 40.0f;
    runFrames(8);
    // 40 per second is 2.5 per frame, so the half must be carried over between frames: 8 frames
    // add 20 to the 8 already there.
    EXPECT_EQ(ps.particleCount(), 28);
    ps.emission.enabled = false;
    runFrames(8);
    EXPECT_EQ(ps.particleCount(), 28);
}

TEST_F(Particles, ParticleLimitCapsTheCount) {
    ParticleSystem& ps = system();
    ps.main.maxParticles = 25;
    ps.emission.rateOverTime = 1000.0f;
    // Burst and rate together ask for far more than 25 in the first frame, and the limit applies
    // to their sum.
    ps.emission.bursts = {{0.0f, 100}};
    runFrames(1);
    EXPECT_EQ(ps.particleCount(), 25);
    runSeconds(1.0f);
    EXPECT_EQ(ps.particleCount(), 25);
    // Direct emission respects the limit too and drops what doesn't fit.
    ps.emit(10);
    EXPECT_EQ(ps.particleCount(), 25);

    ps.main.maxParticles = 10; // a lowered limit takes effect at the next step
    runFrames(1);
    EXPECT_EQ(ps.particleCount(), 10);
    ps.main.maxParticles = 0;
    runFrames(1);
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(Particles, StopLetsParticlesFinishOrClearsThem) {
    ParticleSystem& ps = system();
    ps.main.startLifetime = 0.5f;
    // One particle per frame, each living for 8 steps.
    ps.emission.rateOverTime = 16.0f;
    runFrames(4);
    EXPECT_EQ(ps.particleCount(), 4);

    ps.stop();
    EXPECT_FALSE(ps.isEmitting());
    EXPECT_TRUE(ps.isPlaying());
    runFrames(5);
    EXPECT_EQ(ps.particleCount(), 3); // the oldest died after 8 steps of ageing, none were added
    // The last particle was born in frame 4 and ends in frame 12, which is the 8th frame after
    // stop().
    runFrames(3);
    EXPECT_EQ(ps.particleCount(), 0);
    // Playing ends by itself once emission has stopped and the last particle is gone.
    EXPECT_FALSE(ps.isPlaying());

    ps.play();
    runFrames(4);
    EXPECT_EQ(ps.particleCount(), 4);
    ps.stop(ParticleSystem::StopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
    // Runs on to show that emission stays off after the clear.
    runFrames(4);
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(Particles, StopWithChildrenStopsTheWholeEffect) {
    ParticleSystem& parent = system("parent");
    ParticleSystem& child = system("child", &parent.transform());
    // Both emit one particle per frame, so the child has 2 when its parent stops.
    child.emission.rateOverTime = parent.emission.rateOverTime = 16.0f;
    runFrames(2);
    // The second argument passes the call on to child systems; play(true) below does the same.
    parent.stop(ParticleSystem::StopBehavior::StopEmitting, true);
    EXPECT_FALSE(child.isEmitting());
    runFrames(2);
    EXPECT_EQ(child.particleCount(), 2);
    parent.play(true);
    EXPECT_TRUE(child.isEmitting());
}

TEST_F(Particles, LifetimesEnd) {
    ParticleSystem& ps = system();
    ps.main.startLifetime = MinMaxFloat(0.25f, 0.5f);
    ps.emission.bursts = {{0.0f, 50}};
    runFrames(1);
    for (const Particle& p : ps.particles()) {
        EXPECT_GE(p.startLifetime, 0.25f);
        EXPECT_LE(p.startLifetime, 0.5f);
        // Holds because the burst fired in this very step, before any ageing.
        EXPECT_EQ(p.remainingLifetime, p.startLifetime);
    }
    // 0.375 s is the middle of the range, so out of 50 random lives some should have ended and
    // some not.
    runFrames(6); // 0.375 s of ageing: the shorter lives end
    EXPECT_LT(ps.particleCount(), 50);
    EXPECT_GT(ps.particleCount(), 0);
    // Now 8 steps, or 0.5 s, have passed, which is the longest life possible.
    runFrames(2);
    EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(Particles, StartValuesApplyToEachParticle) {
    ParticleSystem& ps = system();
    ps.main.startColor = glm::vec4(1.0f, 0.5f, 0.0f, 0.25f);
    ps.main.startSize = 0.3f;
    ps.main.startSpeed = 4.0f;
    ps.emit(5);
    for (const Particle& p : ps.particles()) {
        EXPECT_EQ(p.color, glm::vec4(1.0f, 0.5f, 0.0f, 0.25f));
        EXPECT_FLOAT_EQ(p.size, 0.3f);
        // Only the length is checked, as the shape decides the direction.
        EXPECT_NEAR(glm::length(p.velocity), 4.0f, 1e-4f);
    }

    ps.clear();
    // Both ends have alpha 1, so a random colour between them varies in its other channels but
    // keeps alpha at exactly 1.
    ps.main.startColor = MinMaxColor({0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f});
    ps.emit(20);
    bool varied = false;
    for (const Particle& p : ps.particles()) {
        EXPECT_GE(p.color.r, 0.0f);
        EXPECT_LE(p.color.r, 1.0f);
        EXPECT_EQ(p.color.a, 1.0f);
        // Compares with the first particle; a single different colour proves that the values
        // aren't drawn once for the whole batch.
        varied = varied || p.color != ps.particles().front().color;
    }
    EXPECT_TRUE(varied);
}

TEST_F(Particles, ShapesPlaceAndAimParticles) {
    ParticleSystem& ps = system();
    ps.shape.radius = 2.0f;
    ps.shape.angle = 30.0f;
    // No frame runs after emitting, so the positions below are still the starting points.
    ps.emit(100);
    for (const Particle& p : ps.particles()) {
        EXPECT_NEAR(p.position.z, 0.0f, 1e-6f);
        EXPECT_LE(glm::length(p.position), 2.0f + 1e-4f);
        const float angle = glm::degrees(std::acos(glm::normalize(p.velocity).z));
        // At half the radius, 1 of 2, the direction leans by 15 of the 30 degrees.
        EXPECT_LE(angle, 30.0f + 1e-3f);
        // Farther out on the disc means a wider angle, pointing outward.
        EXPECT_NEAR(angle, 30.0f * glm::length(p.position) / 2.0f, 1e-2f);
        // The small negative tolerance covers particles near the centre, where rounding may flip
        // the sign.
        EXPECT_GE(glm::dot(glm::vec2(p.velocity), glm::vec2(p.position)), -1e-5f);
    }

    ps.clear();
    ps.shape.shape = ParticleShapeModule::Shape::Sphere;
    ps.emit(100);
    for (const Particle& p : ps.particles()) {
        EXPECT_LE(glm::length(p.position), 2.0f + 1e-4f);
        // Velocity and position point the same way, so particles fly straight out from the centre.
        EXPECT_NEAR(glm::dot(glm::normalize(p.velocity), glm::normalize(p.position)), 1.0f, 1e-3f);
    }
}

TEST_F(Particles, SimulationSpaceDecidesWhetherParticlesFollowTheSystem) {
    ParticleSystem& ps = system();
    ps.shape.enabled = false;
    ps.main.startSpeed = 0.0f;
    ps.main.gravityModifier = 1.0f;
    ps.transform().setPosition({5.0f, 0.0f, 0.0f});
    // Emitted in the default space, so its position is relative to the system and reads 0 although
    // the system stands at x = 5.
    ps.emit(1);
    ps.main.simulationSpace = SimulationSpace::World;
    // In world space the position includes the system's place. The first particle isn't converted
    // when the setting changes.
    ps.emit(1);
    EXPECT_EQ(ps.particles()[0].position, glm::vec3(0.0f));
    EXPECT_EQ(ps.particles()[1].position, glm::vec3(5.0f, 0.0f, 0.0f));

    runFrames(16);
    // One second of gravity at a modifier of 1, starting from rest.
    EXPECT_NEAR(ps.particles()[1].velocity.y, -9.81f, 1e-3f);
    EXPECT_NEAR(ps.particles()[1].position.x, 5.0f, 1e-5f);
}

TEST_F(Particles, ActivationRestartsAPlayOnAwakeSystem) {
    ParticleSystem& quiet = system("quiet");
    quiet.main.playOnAwake = false; // set right after creation, before the first step
    quiet.emission.bursts = {{0.0f, 3}};
    ParticleSystem& ps = system();
    ps.emission.bursts = {{0.0f, 3}};
    ps.main.loop = false;
    ps.main.duration = 0.25f;
    // A new system plays at once, before any frame has run.
    EXPECT_TRUE(ps.isPlaying());
    // 0.5 s is twice the duration, so a looping system would have fired again and shown more than
    // 3.
    runFrames(8);
    EXPECT_EQ(ps.particleCount(), 3);
    EXPECT_EQ(quiet.particleCount(), 0);
    EXPECT_FALSE(quiet.isPlaying());

    ps.gameObject().setActive(false);
    // Deactivating removes the particles immediately, without waiting for a step.
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());
    ps.gameObject().setActive(true);
    runFrames(1);
    // Three and not six: the old particles are gone and the cycle began again at t = 0.
    EXPECT_EQ(ps.particleCount(), 3);
    EXPECT_TRUE(ps.isEmitting());
}

/// Records the objects it hears about through particle collisions.
class Listener : public Component {
public:
    // Keeps duplicates and order, so a message sent twice would show up in the comparison.
    void onParticleCollision(GameObject& other) override { heard.push_back(&other); }
    std::vector<GameObject*> heard;
};

// Sends particles straight down onto a floor from 1 unit above it. The constructor body runs after
// the members below are built, so it can set up both the floor and the system.
class ParticleCollisions : public Particles {
protected:
    ParticleCollisions() {
        // A layer other than 0, so that a mask can leave out the floor alone.
        floor.setLayer(3);
        // The floor's top face is the plane y = 0.
        auto& box = floor.addComponent<BoxCollider>();
        box.setSize({100.0f, 1.0f, 100.0f});
        box.setCenter({0.0f, -0.5f, 0.0f});
        ps.main.simulationSpace = SimulationSpace::World;
        ps.main.startSpeed = 10.0f;
        // Without a shape, particles start at the system's position and leave along its forward
        // direction, here straight down.
        ps.shape.enabled = false;
        ps.transform().setPosition({2.0f, 1.0f, 3.0f});
        ps.transform().setForward({0.0f, -1.0f, 0.0f});
        ps.collision.enabled = true;
        ps.collision.sendCollisionMessages = true;
        ps.collision.bounce = 0.5f;
    }

    GameObject& floor = GameObject::create("floor");
    Listener& floorListener = floor.addComponent<Listener>();
    ParticleSystem& ps = system();
    Listener& fxListener = ps.gameObject().addComponent<Listener>();
};

TEST_F(ParticleCollisions, HitReportsItsIntersectionToBothObjects) {
    ps.emit(1);
    runFrames(1); // 1 → 0.375
    EXPECT_TRUE(floorListener.heard.empty());
    // At 10 units per second a step covers 0.625, so without the floor the particle would end at y
    // = -0.25.
    runFrames(1); // crosses y = 0
    EXPECT_EQ(floorListener.heard, (std::vector<GameObject*>{&ps.gameObject()}));
    EXPECT_EQ(fxListener.heard, (std::vector<GameObject*>{&floor}));

    // Events are looked up by the object that was hit; asking for the system's own object below
    // finds none.
    const auto events = ps.getCollisionEvents(floor);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(glm::distance(events[0].intersection, glm::vec3(2.0f, 0.0f, 3.0f)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(events[0].normal, glm::vec3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-4f);
    // The event holds the velocity before the bounce, while the particle itself already moves
    // upwards.
    EXPECT_NEAR(events[0].velocity.y, -10.0f, 1e-4f);
    EXPECT_TRUE(ps.getCollisionEvents(ps.gameObject()).empty());

    const Particle& p = ps.particles().at(0);
    EXPECT_NEAR(p.velocity.y, 5.0f, 1e-4f); // bounced with half its speed
    EXPECT_GE(p.position.y, 0.0f);
    runFrames(1);
    EXPECT_TRUE(ps.getCollisionEvents(floor).empty()); // events last one step
}

TEST_F(ParticleCollisions, ModuleSettingsDecideWhatHappens) {
    ps.collision.sendCollisionMessages = false;
    ps.emit(1);
    runFrames(2);
    EXPECT_TRUE(floorListener.heard.empty());
    // Switching off the messages leaves the physical response as it was.
    EXPECT_NEAR(ps.particles().at(0).velocity.y, 5.0f, 1e-4f); // still bounces

    ps.clear();
    ps.collision.sendCollisionMessages = true;
    // All layers but 3, the floor's.
    ps.collision.collidesWith = ~(1u << 3);
    ps.emit(1);
    runFrames(2);
    EXPECT_TRUE(floorListener.heard.empty());
    EXPECT_LT(ps.particles().at(0).position.y, 0.0f); // passed through

    ps.clear();
    ps.collision.collidesWith = 0xffffffffu;
    // A loss of 1 takes the whole lifetime at the first hit.
    ps.collision.lifetimeLoss = 1.0f;
    ps.emit(1);
    runFrames(2);
    // The message is sent even though the hit ends the particle. It is the first one in this test,
    // as the two earlier parts sent none.
    EXPECT_EQ(floorListener.heard.size(), 1u);
    EXPECT_EQ(ps.particleCount(), 0); // died at the hit
}

} // namespace
