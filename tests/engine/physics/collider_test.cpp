/*
 * Checks collider geometry in world space, how a collider finds its rigidbody, and how refused
 * settings are handled. The tests spawn an object with one collider, change its transform or
 * settings, and read the result straight back through worldShape(), bounds() or closestPoint(),
 * mostly without running a frame. Expected values build on the default sizes: radius 0.5, capsule
 * height 2 along y, box size 1. The tests of bad input also read the fixture's log, so the exact
 * wording of the messages is part of what is checked.
 */
#include "PhysicsTestSupport.h"
#include "engine/math/MathUtils.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "support/TestWorld.h"

using namespace engine;
using plumo::test::spawn;

namespace {

class Colliders : public plumo::test::TestWorld {};

// Compares per axis, so a failure names the component that is off. The tolerance bounds each axis
// separately, not the distance between the points.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The sphere's centre offset is scaled too: (0, 1, 0) times 3 along y, added to the object at (1,
// 0, 0), gives (1, 3, 0). The capsule's radius becomes 0.5 * max(3, 1) = 1.5 and its height 3 * 2
// = 6. The box scales per axis: (1, 2, 4) times (2, 1, 0.5) is (2, 2, 2), so its half extents are
// 1.
TEST_F(Colliders, ShapesTakeTheObjectsScale) {
    SphereCollider& sphere = spawn<SphereCollider>("sphere", {1, 0, 0});
    sphere.transform().setLocalScale({1, 3, -2});
    sphere.setCenter({0, 1, 0});
    EXPECT_FLOAT_EQ(sphere.worldShape().radius, 1.5f); // largest axis
    expectNear(sphere.worldShape().position, {1, 3, 0});

    CapsuleCollider& capsule = spawn<CapsuleCollider>("capsule", {0, 0, 0});
    capsule.transform().setLocalScale({2, 3, 1});
    capsule.setDirection(0); // along x: radius by max(y, z), height by x
    capsule.setRadius(0.5f);
    capsule.setHeight(3.0f);
    EXPECT_FLOAT_EQ(capsule.worldShape().radius, 1.5f);
    EXPECT_FLOAT_EQ(capsule.worldShape().height, 6.0f);

    BoxCollider& box = spawn<BoxCollider>("box", {0, 0, 0});
    box.transform().setLocalScale({2, 1, 0.5f});
    box.setSize({1, 2, 4});
    expectNear(box.worldShape().halfExtents, {1, 1, 1});
}

TEST_F(Colliders, ShortCapsuleIsASphere) {
    CapsuleCollider& capsule = spawn<CapsuleCollider>("capsule", {0, 0, 0});
    capsule.setRadius(0.5f);
    // Less than the two end caps need, 2 * 0.5 = 1. The extent along y must then stay at the
    // radius, 0.5, rather than shrink to half the height, 0.4.
    capsule.setHeight(0.8f);
    const Bounds bounds = capsule.bounds();
    expectNear(bounds.extents, {0.5f, 0.5f, 0.5f});
}

TEST_F(Colliders, BoundsAndClosestPoints) {
    SphereCollider& sphere = spawn<SphereCollider>("sphere", {0, 0, 0});
    CapsuleCollider& capsule = spawn<CapsuleCollider>("capsule", {10, 0, 0}); // radius 0.5, height 2 along y
    BoxCollider& box = spawn<BoxCollider>("box", {20, 0, 0});
    box.transform().setRotation(quatFromEuler(0, 45, 0));
    MeshCollider& mesh = spawn<MeshCollider>("mesh", {30, 0, 0});
    mesh.setTriangles({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});

    expectNear(sphere.bounds().extents, {0.5f, 0.5f, 0.5f});
    expectNear(capsule.bounds().extents, {0.5f, 1.0f, 0.5f});
    // Turned by 45 degrees about y, the unit box reaches 0.5 * cos 45 + 0.5 * sin 45 = 0.707 along
    // x and z, which is sqrt(0.5). Its y extent is untouched by the turn.
    expectNear(box.bounds().extents, {std::sqrt(0.5f), 0.5f, std::sqrt(0.5f)});
    expectNear(mesh.bounds().min(), {30, 0, 0});
    expectNear(mesh.bounds().max(), {31, 0, 1});

    struct Case {
        const Collider* collider;
        glm::vec3 point;
        glm::vec3 closest;
    };
    const float h = std::sqrt(0.5f);
    for (const Case& c : {
             Case{&sphere, {0, 2, 0}, {0, 0.5f, 0}},
             Case{&sphere, {0.1f, 0, 0}, {0.1f, 0, 0}}, // inside
             Case{&capsule, {10, 5, 0}, {10, 1, 0}},
             Case{&capsule, {12, 0.2f, 0}, {10.5f, 0.2f, 0}},
             Case{&box, {25, 0, 0}, {20 + h, 0, 0}}, // the corner of the turned box
             Case{&mesh, {30.2f, 3, 0.2f}, {30.2f, 0, 0.2f}},
             Case{&mesh, {29, 0, -1}, {30, 0, 0}},
         }) {
        // Puts the collider's name into failure messages, since the cases share one assertion.
        SCOPED_TRACE(c.collider->name());
        expectNear(c.collider->closestPoint(c.point), c.closest, 1e-4f);
    }
}

// The search starts at the collider's own object and climbs through the parents. A disabled body
// is passed over: with the child's own body off the root's is found, and with both off the result
// is null.
TEST_F(Colliders, AttachedRigidbodyIsTheNearestActiveOneAbove) {
    GameObject& root = GameObject::create("root");
    Rigidbody& body = root.addComponent<Rigidbody>();
    GameObject& child = GameObject::create("child", &root.transform());
    SphereCollider& sphere = child.addComponent<SphereCollider>();
    EXPECT_EQ(sphere.attachedRigidbody(), &body);
    Rigidbody& own = child.addComponent<Rigidbody>();
    EXPECT_EQ(sphere.attachedRigidbody(), &own);
    own.setEnabled(false);
    EXPECT_EQ(sphere.attachedRigidbody(), &body);
    body.setEnabled(false);
    EXPECT_EQ(sphere.attachedRigidbody(), nullptr);
}

TEST_F(Colliders, BadSettingsAreReportedAndIgnored) {
    SphereCollider& sphere = spawn<SphereCollider>("s", {0, 0, 0});
    sphere.setRadius(-1.0f);
    EXPECT_EQ(sphere.radius(), 0.5f);
    CapsuleCollider& capsule = spawn<CapsuleCollider>("c", {0, 0, 0});
    capsule.setDirection(3);
    EXPECT_EQ(capsule.direction(), 1);
    BoxCollider& box = spawn<BoxCollider>("b", {0, 0, 0});
    // One bad component refuses the whole vector, not just its y.
    box.setSize({1, -1, 1});
    EXPECT_EQ(box.size(), glm::vec3(1.0f));
    EXPECT_TRUE(
        log.contains(LogLevel::Warning, "SphereCollider 's': radius -1 is not allowed; it stays 0.5."));
    EXPECT_TRUE(
        log.contains(LogLevel::Warning, "CapsuleCollider 'c': direction 3 is not 0, 1 or 2; it stays 1."));
    EXPECT_TRUE(log.contains(LogLevel::Warning,
                             "BoxCollider 'b': size (1, -1, 1) is not allowed; it stays (1, 1, 1)."));
}

TEST_F(Colliders, BadMeshInputIsReported) {
    MeshCollider& mesh = spawn<MeshCollider>("m", {0, 0, 0});
    // One index out of range empties the whole mesh, although the other two indices are valid.
    mesh.setTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 5});
    EXPECT_EQ(mesh.triangleCount(), 0);
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "MeshCollider 'm': index 5 is outside the 3 positions; the mesh is empty."));

    // Here the usable part is kept: 4 / 3 gives one whole triangle, and the leftover index is cut
    // off. The single texture coordinate cannot cover three positions, so uv0 ends up empty while
    // the triangle stays.
    mesh.setTriangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0}, {{0, 0}});
    EXPECT_EQ(mesh.triangleCount(), 1);
    EXPECT_TRUE(mesh.data()->uv0.empty());
    EXPECT_TRUE(log.contains(LogLevel::Warning,
                             "MeshCollider 'm': 4 indices are not whole triangles; the last 1 are dropped."));
    EXPECT_TRUE(log.contains(LogLevel::Warning,
                             "MeshCollider 'm': 1 texture coordinates for 3 positions are dropped."));
    runFrames(3); // an empty or changed mesh is fine for the world
}

} // namespace
