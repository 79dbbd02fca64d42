/*
 * Checks how ColliderHelper turns sphere and capsule colliders into records in a compute buffer
 * and hands them to a shader. The fixture's setUp runs the helper, then dispatches a probe kernel
 * that copies its bound count and records into the global `seen`. The tests compare those values,
 * so they cover the binding as well as the maths. The HAS_COLLIDERS keyword decides whether the
 * probe runs at all.
 */
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/ColliderHelper.h"
#include "engine/core/GameObject.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/KernelBindings.h"
#include "engine/math/MathUtils.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

using namespace PlumoGroomingTool;

namespace {

// Rotations leave small rounding errors, so positions are compared with this tolerance.
constexpr float EPS = 1e-5f;

void expectNear(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, EPS);
    EXPECT_NEAR(actual.y, expected.y, EPS);
    EXPECT_NEAR(actual.z, expected.z, EPS);
}

/// The collider values a kernel sees.
struct Seen {
    // -1 means that no kernel was bound, which a count of 0 could not express.
    int count = -1;
    std::vector<ColliderStruct> records;
};
// Global because the shader program creates the kernel itself and the tests hold no reference to
// it.
Seen seen;

// All the work is done in bind, where the shader's values can be read; execute has nothing to
// compute.
class ColliderProbe : public engine::ComputeKernel {
public:
    ColliderProbe() : ComputeKernel("Probe", {1, 1, 1}) {}
    void bind(engine::KernelBindings& b) override {
        seen.count = b.getInt(ShaderID::COLLIDERS_COUNT);
        const auto records = b.buffer<const ColliderStruct>(ShaderID::COLLIDER_BUFFER);
        // Copied, so the records can be checked after the dispatch.
        seen.records.assign(records.begin(), records.end());
    }
    void execute(const engine::KernelThread&) const override {}
};

class ColliderHelperTest : public plumo::test::TestWorld {
protected:
    engine::SphereCollider& sphere(const glm::vec3& position, float radius) {
        engine::GameObject& object = engine::GameObject::create("sphere");
        object.transform().setPosition(position);
        auto& collider = object.addComponent<engine::SphereCollider>();
        collider.setRadius(radius);
        return collider;
    }
    // `direction` picks the local axis of the capsule: 0 is x, 1 is y and 2 is z.
    engine::CapsuleCollider& capsule(const glm::vec3& position, float radius, float height, int direction) {
        engine::GameObject& object = engine::GameObject::create("capsule");
        object.transform().setPosition(position);
        auto& collider = object.addComponent<engine::CapsuleCollider>();
        collider.setRadius(radius);
        collider.setHeight(height);
        collider.setDirection(direction);
        return collider;
    }
    /// `setupColliderProperties` on the probe shader, then what its kernel sees.
    void setUp() {
        ColliderHelper::setupColliderProperties(buffer, records, spheres, capsules, *shader, 0);
        // Cleared before each dispatch, so values from an earlier call cannot make a check pass.
        seen = {};
        // With the keyword off the probe is not run, and `seen` keeps its count of -1.
        if (shader->isKeywordEnabled(ShaderID::HAS_COLLIDERS)) {
            shader->dispatch(0, 1, 1, 1);
        }
    }
    // Releases the buffer while the TestWorld base still exists.
    ~ColliderHelperTest() override { buffer.release(); }

    std::shared_ptr<engine::ComputeShader> shader =
        engine::ComputeShader::create(engine::ComputeProgram::of<ColliderProbe>("VerletSimulation"));
    engine::ComputeBuffer buffer;
    std::vector<ColliderStruct> records;
    // `std::in_place` makes lists that are present but empty. That differs from std::nullopt,
    // which counts as not assigned.
    ColliderHelper::SphereColliders spheres{std::in_place};
    ColliderHelper::CapsuleColliders capsules{std::in_place};
};

TEST_F(ColliderHelperTest, SpheresComeFirstThenCapsules) {
    spheres->push_back(sphere({1, 2, 3}, 0.5f));
    spheres->push_back(sphere({-1, 0, 0}, 0.25f));
    capsules->push_back(capsule({0, 5, 0}, 0.5f, 3.0f, 1));
    ColliderHelper::setupCollidersBuffer(buffer, records, spheres, capsules);
    ASSERT_EQ(buffer.count(), 3u);
    // Two positions of 12 bytes and a radius of 4 make 28; the shader's struct must have the same
    // layout.
    EXPECT_EQ(buffer.stride(), 28u);

    setUp();
    EXPECT_TRUE(shader->isKeywordEnabled(ShaderID::HAS_COLLIDERS));
    EXPECT_EQ(seen.count, 3);
    ASSERT_EQ(seen.records.size(), 3u);
    expectNear(seen.records[0].position, {1, 2, 3});
    // A sphere has no second end, so position2 holds a marker by which it can be told from a
    // capsule.
    EXPECT_EQ(seen.records[0].position2, ColliderHelper::SPHERE_COLLIDER_ID);
    EXPECT_FLOAT_EQ(seen.records[0].radius, 0.5f);
    expectNear(seen.records[1].position, {-1, 0, 0});
    EXPECT_EQ(seen.records[1].position2, glm::vec3(-1000, 0, 0));
    // A capsule of radius 0.5 and height 3 along y: end spheres 1 above and 1 below its centre.
    expectNear(seen.records[2].position, {0, 6, 0});
    expectNear(seen.records[2].position2, {0, 4, 0});
    EXPECT_FLOAT_EQ(seen.records[2].radius, 0.5f);

    // A new collider makes a new buffer of the new size.
    spheres->push_back(sphere({0, 0, 0}, 1.0f));
    setUp();
    EXPECT_EQ(buffer.count(), 4u);
    EXPECT_EQ(seen.count, 4);
    // The new sphere takes index 2 and pushes the capsule to 3, so a collider's index is not
    // stable when the lists change.
    EXPECT_EQ(seen.records[2].position2, glm::vec3(-1000, 0, 0));
    expectNear(seen.records[3].position, {0, 6, 0});
}

TEST_F(ColliderHelperTest, RecordsAreInWorldSpace) {
    // The sphere's centre is added unrotated and unscaled; its radius follows the x scale.
    engine::SphereCollider& ball = sphere({1, 0, 0}, 0.5f);
    // Rotated and scaled, this offset would put the centre at (-2, 0, 0); simply added to the
    // position it gives (1, 1, 0).
    ball.setCenter({0, 1, 0});
    ball.transform().setRotation(engine::quatFromEuler(0, 0, 90));
    // Three different factors show which one is used: 0.5 × 2 gives the radius of 1 expected
    // below.
    ball.transform().setLocalScale({2, 3, 4});
    spheres->push_back(ball);
    // A capsule shorter than its two end spheres is a sphere at its centre.
    capsules->push_back(capsule({0, 0, 2}, 0.5f, 0.8f, 1));
    // A capsule along x, turned 90 degrees about y and scaled: its axis runs along world −z.
    engine::CapsuleCollider& turned = capsule({0, 0, 0}, 0.25f, 2.0f, 0);
    turned.transform().setRotation(engine::quatFromEuler(0, 90, 0));
    turned.transform().setLocalScale({2, 1, 3});
    capsules->push_back(turned);

    setUp();
    ASSERT_EQ(seen.records.size(), 3u);
    expectNear(seen.records[0].position, {1, 1, 0});
    EXPECT_FLOAT_EQ(seen.records[0].radius, 1.0f);
    expectNear(seen.records[1].position, {0, 0, 2});
    // Half the height less the radius is 0.4 − 0.5, which is limited to 0, so both ends fall on
    // the centre. position2 is that centre and not the sphere marker.
    expectNear(seen.records[1].position2, {0, 0, 2});
    EXPECT_FLOAT_EQ(seen.records[1].radius, 0.5f);
    // Radius 0.25 × max(1, 3), height 2 × 2: end spheres 4 / 2 − 0.75 = 1.25 from the centre.
    EXPECT_FLOAT_EQ(seen.records[2].radius, 0.75f);
    expectNear(seen.records[2].position, {0, 0, -1.25f});
    expectNear(seen.records[2].position2, {0, 0, 1.25f});
}

TEST_F(ColliderHelperTest, AnEmptySlotChangesNothing) {
    engine::SphereCollider& kept = sphere({1, 0, 0}, 0.5f);
    engine::SphereCollider& lost = sphere({2, 0, 0}, 0.5f);
    spheres->push_back(kept);
    spheres->push_back(lost);
    setUp();
    ASSERT_EQ(seen.count, 2);
    const auto before = buffer.getData<ColliderStruct>();

    // The list still has two entries, but the second now refers to a destroyed object.
    engine::Object::destroyImmediate(lost.gameObject());
    // Moved so that an update of the buffer would show in its first record.
    kept.transform().setPosition({5, 5, 5});
    EXPECT_FALSE(ColliderHelper::collidersAssigned(spheres, capsules));
    setUp();
    EXPECT_TRUE(shader->isKeywordEnabled(ShaderID::HAS_COLLIDERS)); // stays as it was
    EXPECT_EQ(seen.count, 2);
    const auto after = buffer.getData<ColliderStruct>();
    EXPECT_EQ(after[0].position, before[0].position); // not updated that frame

    // Never set up and not assigned: the keyword stays off.
    auto other = engine::ComputeShader::create(engine::ComputeProgram::of<ColliderProbe>("other"));
    // Here the capsule list itself is missing, which stops the setup just as an empty slot does.
    ColliderHelper::setupColliderProperties(buffer, records, spheres, std::nullopt, *other, 0);
    EXPECT_FALSE(other->isKeywordEnabled(ShaderID::HAS_COLLIDERS));
}

TEST_F(ColliderHelperTest, NoCollidersSwitchTheKeywordOff) {
    spheres->push_back(sphere({0, 0, 0}, 1.0f));
    // Switches the keyword on first, so that the later check proves it was actively turned off.
    setUp();
    ASSERT_TRUE(shader->isKeywordEnabled(ShaderID::HAS_COLLIDERS));
    // An emptied list still counts as assigned, so the setup goes ahead and turns the keyword off,
    // unlike the case of an empty slot.
    spheres->clear();
    setUp();
    EXPECT_FALSE(shader->isKeywordEnabled(ShaderID::HAS_COLLIDERS));

    // Empty lists make no buffer.
    ColliderHelper::setupCollidersBuffer(buffer, records, spheres, capsules);
    // The buffer made for the single sphere is gone too, not kept for later use.
    EXPECT_FALSE(buffer.isValid());
    EXPECT_TRUE(records.empty());
}

TEST_F(ColliderHelperTest, CountsAndAssignment) {
    spheres->push_back(sphere({0, 0, 0}, 1.0f));
    capsules->push_back(capsule({0, 0, 0}, 1.0f, 3.0f, 1));
    capsules->push_back(capsule({0, 0, 0}, 1.0f, 3.0f, 2));
    EXPECT_EQ(ColliderHelper::getCollidersCount(spheres, capsules), 3);
    EXPECT_EQ(ColliderHelper::getCollidersCount(spheres, std::nullopt), 1);
    // Without a sphere list the count is 0, although two capsules are given; a missing capsule
    // list still lets the spheres count.
    EXPECT_EQ(ColliderHelper::getCollidersCount(std::nullopt, capsules), 0);
    EXPECT_TRUE(ColliderHelper::collidersAssigned(spheres, capsules));
    EXPECT_FALSE(ColliderHelper::collidersAssigned(std::nullopt, capsules));
    EXPECT_FALSE(ColliderHelper::collidersAssigned(spheres, std::nullopt));
    // Two empty lists are a valid assignment; only a missing list or an empty slot is not.
    EXPECT_TRUE(ColliderHelper::collidersAssigned(ColliderHelper::SphereColliders{std::in_place},
                                                  ColliderHelper::CapsuleColliders{std::in_place}));
    // A single null slot is enough to make the whole assignment fail.
    capsules->push_back(nullptr);
    EXPECT_FALSE(ColliderHelper::collidersAssigned(spheres, capsules));
}

} // namespace
