/*
 * Checks what ray queries return: the nearest collider, its distance, point and normal, and for
 * meshes the triangle and texture coordinate. The tests place colliders along a ray and query at
 * once, without running a frame, so changes to transforms, layers, triggers and enabled states
 * must reach the queries immediately. Filters are tried both as arguments of a single query and,
 * for triggers, as a global setting. A miss comes back as an empty result, which the tests check
 * as a boolean.
 */
#include "PhysicsTestSupport.h"
#include "engine/math/MathUtils.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "support/TestWorld.h"

using namespace engine;
using plumo::test::spawn;

namespace {

class Raycast : public plumo::test::TestWorld {};

/// A textured quad spanning -1..1 in the object's xy plane, UV0 = ((x + 1) / 2, (y + 1) / 2), split along its
/// rising diagonal; the collider takes the mesh from the object's mesh filter.
MeshCollider& texturedQuad(const glm::vec3& position, const glm::vec3& scale) {
    auto mesh = std::make_shared<Mesh>("quad");
    mesh->setVertices({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}});
    mesh->setUVs(0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Triangle 0 lies below the rising diagonal, where y < x, and triangle 1 above it. The
    // expected triangle indices depend on this order.
    const std::vector<int> triangles{0, 1, 2, 0, 2, 3};
    mesh->setTriangles(triangles);
    MeshFilter& filter = spawn<MeshFilter>("quad", position);
    filter.transform().setLocalScale(scale);
    // The filter gets its mesh before the collider is added, since the checks below expect the
    // collider to hold it without a further call.
    filter.setSharedMesh(mesh);
    MeshCollider& quad = filter.gameObject().addComponent<MeshCollider>();
    EXPECT_EQ(quad.sharedMesh(), mesh);
    EXPECT_EQ(quad.triangleCount(), 2);
    return quad;
}

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Texture coordinates follow from the local point: (0.5, -0.25) gives ((0.5 + 1) / 2, (-0.25 + 1)
// / 2) = (0.75, 0.375), below the diagonal and so in triangle 0. The world point (-1, 0.25) is
// local (-0.5, 0.25), above the diagonal, so triangle 1 with (0.25, 0.625). The third case sits
// close to a corner, at local (-0.9, -0.95).
TEST_F(Raycast, MeshHitCarriesTriangleAndInterpolatedTextureCoordinate) {
    // Scaled by 2 along x, so the world point (1, -0.25) is the quad's local point (0.5, -0.25).
    MeshCollider& quad = texturedQuad({0, 0, 5}, {2, 1, 1});
    struct Case {
        glm::vec2 world;
        int triangle;
        glm::vec2 uv;
    };
    for (const Case& c : {Case{{1.0f, -0.25f}, 0, {0.75f, 0.375f}}, Case{{-1.0f, 0.25f}, 1, {0.25f, 0.625f}},
                          Case{{-1.8f, -0.95f}, 0, {0.05f, 0.025f}}}) {
        // The ray starts at z = 0 and the quad stands at z = 5, which makes the distance 5 in each
        // case. The miss further down starts at x = 2.5, past the quad's scaled half width of 2.
        const auto hit = Physics::raycast(Ray({c.world, 0.0f}, {0, 0, 1}), 10.0f);
        ASSERT_TRUE(hit) << c.world.x << ", " << c.world.y;
        EXPECT_EQ(hit->collider.get(), &quad);
        EXPECT_EQ(hit->triangleIndex, c.triangle);
        EXPECT_NEAR(hit->textureCoord.x, c.uv.x, 1e-4f);
        EXPECT_NEAR(hit->textureCoord.y, c.uv.y, 1e-4f);
        EXPECT_NEAR(hit->distance, 5.0f, 1e-4f);
        expectNear(hit->point, {c.world, 5.0f}, 1e-4f);
        expectNear(hit->normal, {0, 0, -1}, 1e-5f); // faces the ray, whatever the winding
    }
    // Beside the quad: no hit.
    EXPECT_FALSE(Physics::raycast(Ray({2.5f, 0, 0}, {0, 0, 1}), 10.0f));
}

TEST_F(Raycast, FollowsAMeshThatWasTurnedThisFrame) {
    MeshCollider& quad = texturedQuad({0, 0, 0}, {1, 1, 1});
    // No frame runs between this turn and the query; a collider still in its old pose would lie
    // edge-on to the ray.
    quad.transform().setRotation(quatFromEuler(0, 90, 0)); // the quad now faces along x
    // The hit falls at local (0.5, 0.5), right on the diagonal shared by both triangles, so the
    // triangle index is left unchecked.
    const auto hit = Physics::raycast(Ray({-5, 0.5f, -0.5f}, {1, 0, 0}), 10.0f);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 5.0f, 1e-4f);
    expectNear(hit->normal, {-1, 0, 0}, 1e-5f);
    // Local point: x = 0.5 (world -z turned to local +x), y = 0.5.
    EXPECT_NEAR(hit->textureCoord.x, 0.75f, 1e-4f);
    EXPECT_NEAR(hit->textureCoord.y, 0.75f, 1e-4f);
}

TEST_F(Raycast, NearestOfTwoSpheresWinsWhateverTheirOrder) {
    // The farther sphere is created first, so a query that simply returned the first collider made
    // would fail. With the default radius of 0.5 the surfaces begin at 2.5 and 5.5.
    SphereCollider& far = spawn<SphereCollider>("far", {0, 0, 6});
    SphereCollider& near = spawn<SphereCollider>("near", {0, 0, 3});
    const Ray ray({0, 0, 0}, {0, 0, 1});
    auto hit = Physics::raycast(ray);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &near);
    EXPECT_NEAR(hit->distance, 2.5f, 1e-3f);
    expectNear(hit->normal, {0, 0, -1}, 1e-3f);
    // Shapes without triangles report index -1 and a zero texture coordinate.
    EXPECT_EQ(hit->triangleIndex, -1);
    EXPECT_EQ(hit->textureCoord, glm::vec2(0.0f));

    // Returns the hits from nearest to farthest, unlike the order of creation.
    const auto all = Physics::raycastAll(ray);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider.get(), &near);
    EXPECT_EQ(all[1].collider.get(), &far);
    EXPECT_NEAR(all[1].distance, 5.5f, 1e-3f);

    // Moved by code this frame: queries see it at once.
    near.transform().setPosition({0, 0, 9});
    hit = Physics::raycast(ray);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.get(), &far);
}

TEST_F(Raycast, LayerMaskAndDistanceLimitWhatIsHit) {
    SphereCollider& near = spawn<SphereCollider>("near", {0, 0, 3});
    near.gameObject().setLayer(6);
    SphereCollider& far = spawn<SphereCollider>("far", {0, 0, 6});
    far.gameObject().setLayer(8);
    const Ray ray({0, 0, 0}, {0, 0, 1});

    EXPECT_EQ(Physics::raycast(ray, 100.0f, 1u << 6)->collider.get(), &near);
    // The inverted mask takes in every layer but 6, so the ray passes through the near sphere and
    // reaches the far one on layer 8.
    EXPECT_EQ(Physics::raycast(ray, 100.0f, ~(1u << 6))->collider.get(), &far);
    EXPECT_FALSE(Physics::raycast(ray, 100.0f, 1u << 0));
    EXPECT_FALSE(Physics::raycast(ray, 5.0f, 1u << 8)); // the far sphere begins at 5.5
    // Both spheres lie on the ray, but the mask drops the near one.
    EXPECT_EQ(Physics::raycastAll(ray, 100.0f, 1u << 8).size(), 1u);
}

// The box is in front of the solid sphere, so the collider returned tells whether triggers were
// counted. By default they are skipped. An argument given to the query wins over the global
// setting in both directions: Collide while the setting is off, Ignore while it is on.
TEST_F(Raycast, TriggersAreSeenOnlyWhenAsked) {
    BoxCollider& trigger = spawn<BoxCollider>("trigger", {0, 0, 3});
    trigger.setIsTrigger(true);
    SphereCollider& solid = spawn<SphereCollider>("solid", {0, 0, 6});
    const Ray ray({0, 0, 0}, {0, 0, 1});

    EXPECT_EQ(Physics::raycast(ray)->collider.get(), &solid);
    EXPECT_EQ(
        Physics::raycast(ray, 100.0f, Physics::kAllLayers, QueryTriggerInteraction::Collide)->collider.get(),
        &trigger);
    Physics::setQueriesHitTriggers(true);
    EXPECT_EQ(Physics::raycast(ray)->collider.get(), &trigger);
    EXPECT_EQ(
        Physics::raycast(ray, 100.0f, Physics::kAllLayers, QueryTriggerInteraction::Ignore)->collider.get(),
        &solid);
}

TEST_F(Raycast, DisabledAndInactiveCollidersAreNotHit) {
    SphereCollider& sphere = spawn<SphereCollider>("sphere", {0, 0, 3});
    const Ray ray({0, 0, 0}, {0, 0, 1});
    sphere.setEnabled(false);
    EXPECT_FALSE(Physics::raycast(ray));
    // Enabled again before the object is deactivated, so that each switch is shown to hide the
    // collider by itself.
    sphere.setEnabled(true);
    sphere.gameObject().setActive(false);
    EXPECT_FALSE(Physics::raycast(ray));
    sphere.gameObject().setActive(true);
    EXPECT_TRUE(Physics::raycast(ray));
}

} // namespace
