#include "ScopedSubscription.h"
#include "engine/core/GameObject.h"
#include "engine/math/MathUtils.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "support/GlmExpect.h"
#include "support/TestWorld.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

using namespace engine;

namespace {

using plumo::test::expectNear;

/// The skinned vertex records of a renderer's output buffer.
struct Pose {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec4> tangents;
};

Pose readPose(const SkinnedMeshRenderer& renderer) {
    const ComputeBuffer output = renderer.getVertexBuffer();
    const VertexLayout& layout = renderer.sharedMesh()->vertexLayout();
    const auto records = output.view<std::byte>();
    Pose pose;
    pose.positions.resize(output.count());
    pose.normals.resize(output.count());
    pose.tangents.resize(output.count());
    layout.read(records, VertexAttribute::Position, std::as_writable_bytes(std::span(pose.positions)));
    layout.read(records, VertexAttribute::Normal, std::as_writable_bytes(std::span(pose.normals)));
    layout.read(records, VertexAttribute::Tangent, std::as_writable_bytes(std::span(pose.tangents)));
    return pose;
}

/// Two bones: bone 0 at the origin, bone 1 at (0, 1, 0), which in the pose is turned 90° about z.
/// Vertex 0 at (0, 2, 0) follows bone 1, vertex 1 at (0, 1, 0) both bones half each, vertex 2 at the origin
/// bone 0, vertex 3 no bone at all (weights 0). The blend shape "bulge" moves vertex 0 by +x and turns its
/// normal toward +y.
class SkinnedMeshRendererTest : public plumo::test::TestWorld {
protected:
    SkinnedMeshRendererTest() {
        mesh->setVertices({{0, 2, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}});
        mesh->setNormals(std::vector<glm::vec3>(4, {1, 0, 0}));
        mesh->setTangents({{0, 0, 1, 1}, {0, 1, 0, -1}, {0, 1, 0, 1}, {0, 1, 0, 1}});
        mesh->setColors(std::vector<glm::vec4>(4, glm::vec4(0.5f)));
        mesh->setBoneWeights({{{1, 0, 0, 0}, {1, 0, 0, 0}},
                              {{0, 1, 0, 0}, {0.5f, 0.5f, 0, 0}},
                              {{0, 0, 0, 0}, {1, 0, 0, 0}},
                              {{0, 0, 0, 0}, {0, 0, 0, 0}}});
        mesh->setBindposes({glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), {0, -1, 0})});
        mesh->addBlendShapeFrame("bulge", 100.0f, {{2, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                                 {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
        const std::vector<int> indices{0, 1, 2, 1, 2, 3};
        mesh->setTriangles(indices);

        GameObject& body = GameObject::create("body");
        renderer = &body.addComponent<SkinnedMeshRenderer>();
        renderer->setSharedMesh(mesh);
        bone0 = &GameObject::create("bone0", &body.transform()).transform();
        bone1 = &GameObject::create("bone1", bone0).transform();
        bone1->setLocalPosition({0, 1, 0});
        bone1->setLocalRotation(quatFromEuler(0, 0, 90));
        renderer->bones = {bone0, bone1};
    }

    /// The pose in world space, worked out by hand (renderer and bone 0 at the world origin).
    static Pose expectedWorldPose() {
        const float h = std::sqrt(0.5f);
        Pose pose;
        // Vertex 0: (0, 2, 0) + 50 % of (2, 0, 0) = (1, 2, 0); into bone 1's space (1, 1, 0); turned 90°
        // about z (-1, 1, 0); moved to bone 1: (-1, 2, 0). Normal (1, 0.5, 0) turned: (-0.5, 1, 0).
        pose.positions = {{-1, 2, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}};
        pose.normals = {glm::normalize(glm::vec3(-0.5f, 1, 0)), {h, h, 0}, {1, 0, 0}, {1, 0, 0}};
        // Vertex 1's tangent: half (0, 1, 0), half turned (-1, 0, 0).
        pose.tangents = {{0, 0, 1, 1}, {-h, h, 0, -1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
        return pose;
    }

    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>("body");
    SkinnedMeshRenderer* renderer = nullptr;
    Transform* bone0 = nullptr;
    Transform* bone1 = nullptr;
};

} // namespace

TEST_F(SkinnedMeshRendererTest, BlendShapeThenLinearBlendSkinningMatchesTheHandComputedPose) {
    renderer->setBlendShapeWeight(0, 50.0f);
    EXPECT_EQ(renderer->getBlendShapeWeight(0), 50.0f);
    EXPECT_FALSE(renderer->getVertexBuffer().isValid()); // nothing skinned yet

    struct Case {
        const char* name;
        bool withRootBone;
    };
    for (const Case c : {Case{"object space", false}, Case{"root bone space", true}}) {
        SCOPED_TRACE(c.name);
        if (c.withRootBone) {
            // A root bone with scale: the output lies in its unscaled space.
            Transform& root = GameObject::create("root").transform();
            root.setPosition({2, 0, 1});
            root.setRotation(quatFromEuler(0, 90, 0));
            root.setLocalScale({2, 2, 2});
            renderer->rootBone = &root;
        }
        ASSERT_TRUE(renderer->skin());
        const Pose pose = readPose(*renderer);
        const Pose expected = expectedWorldPose();
        const glm::mat4 toWorld = renderer->skinningSpaceToWorld();
        EXPECT_EQ(renderer->drawMatrix(), toWorld);
        for (std::size_t v = 0; v < 4; ++v) {
            SCOPED_TRACE(v);
            expectNear(glm::vec3(toWorld * glm::vec4(pose.positions[v], 1.0f)), expected.positions[v], 1e-5f);
            expectNear(glm::mat3(toWorld) * pose.normals[v], expected.normals[v], 1e-5f);
            expectNear(glm::mat3(toWorld) * glm::vec3(pose.tangents[v]), glm::vec3(expected.tangents[v]),
                       1e-5f);
            EXPECT_EQ(pose.tangents[v].w, expected.tangents[v].w);
        }
        if (c.withRootBone) {
            // The baker's matrix: translation and look rotation of the root bone, no scale.
            expectNear(glm::vec3(toWorld[3]), {2, 0, 1});
            expectNear(glm::vec3(toWorld * glm::vec4(1, 0, 0, 0)), {0, 0, -1});
        }
    }
    // The attributes skinning does not touch are copied from the mesh.
    const ComputeBuffer output = renderer->getVertexBuffer();
    EXPECT_EQ(output.stride(), static_cast<std::size_t>(mesh->getVertexBufferStride()));
    EXPECT_EQ(output.getData<float>()[10], 0.5f); // colour of vertex 0 at byte 40
}

TEST_F(SkinnedMeshRendererTest, TheRendererTransformMovesUnweightedVerticesOnly) {
    GameObject& body = renderer->gameObject();
    body.transform().setPosition({0, 0, 5}); // bone 0 and bone 1 are children: they move too
    Transform& looseBone = GameObject::create("loose").transform(); // not under the body
    renderer->bones = {&looseBone, bone1};
    ASSERT_TRUE(renderer->skin());
    const Pose pose = readPose(*renderer);
    const glm::mat4 toWorld = renderer->skinningSpaceToWorld();
    const auto world = [&](std::size_t v) { return glm::vec3(toWorld * glm::vec4(pose.positions[v], 1.0f)); };
    expectNear(world(0), {-1, 1, 5}); // bone 1 moved with the body (no blend shape now)
    expectNear(world(2), {0, 0, 0});  // the loose bone stayed at the world origin
    expectNear(world(3), {1, 0, 5});  // no weights: follows the renderer
}

TEST_F(SkinnedMeshRendererTest, MissingBonesAreReportedOnceAndFollowTheRenderer) {
    renderer->bones = {bone0}; // bone 1 missing
    ASSERT_TRUE(renderer->skin());
    ASSERT_TRUE(renderer->skin());
    EXPECT_EQ(
        log.count("SkinnedMeshRenderer 'body': some bones are missing or have no bind pose; their vertices "
                  "follow the renderer."),
        1);
    expectNear(readPose(*renderer).positions[0], {0, 2, 0});

    renderer->setBlendShapeWeight(3, 10.0f);
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "SkinnedMeshRenderer 'body': blend shape 3 does not exist (1 shapes)."));
}

TEST_F(SkinnedMeshRendererTest, BakeMeshGivesAStaticMeshInObjectSpace) {
    renderer->gameObject().transform().setPosition({0, 0, 5});
    renderer->setBlendShapeWeight(0, 50.0f);
    Mesh baked("baked");
    ASSERT_TRUE(renderer->bakeMesh(baked));
    const Pose expected = expectedWorldPose(); // bones moved with the body: the same pose in its space
    ASSERT_EQ(baked.vertexCount(), 4);
    for (std::size_t v = 0; v < 4; ++v) {
        expectNear(baked.vertices()[v], expected.positions[v]);
        expectNear(baked.normals()[v], expected.normals[v]);
    }
    EXPECT_EQ(baked.colors(), mesh->colors());
    EXPECT_EQ(baked.triangles(), mesh->triangles());
    EXPECT_TRUE(baked.boneWeights().empty());
    EXPECT_EQ(baked.blendShapeCount(), 0);
    expectNear(baked.bounds().min(), {-1, 0, 0});

    // Baking into the renderer's own mesh works from a copy of the source data.
    ASSERT_TRUE(renderer->bakeMesh(*mesh));
    expectNear(mesh->vertices()[0], expected.positions[0]);
    EXPECT_EQ(mesh->triangles().size(), 6u);

    SkinnedMeshRenderer& empty = GameObject::create("empty").addComponent<SkinnedMeshRenderer>();
    EXPECT_FALSE(empty.bakeMesh(baked));
    EXPECT_TRUE(log.contains(LogLevel::Error, "SkinnedMeshRenderer 'empty': no mesh with vertices to bake."));
}

TEST_F(SkinnedMeshRendererTest, EachRenderedFrameSkinsVisibleRenderersBeforeTheCameraEvents) {
    GameObject& eye = GameObject::create("eye");
    eye.transform().setPosition({0, 1, -10});
    eye.addComponent<Camera>();

    std::vector<glm::vec3> seenAtPreRender;
    const plumo::test::ScopedSubscription preRender(RenderPipeline::cameraPreRender(), [&](Camera&) {
        const bool skinned = renderer->getVertexBuffer().isValid();
        seenAtPreRender.push_back(skinned ? readPose(*renderer).positions[0] : glm::vec3(NAN));
    });
    runFrames(1);
    ASSERT_EQ(seenAtPreRender.size(), 1u);
    expectNear(seenAtPreRender[0], {-1, 1, 0});
    EXPECT_TRUE(renderer->isVisible());

    bone1->setLocalRotation(glm::quat(1, 0, 0, 0));
    runFrames(1);
    ASSERT_EQ(seenAtPreRender.size(), 2u);
    expectNear(seenAtPreRender[1], {0, 2, 0});

    // Out of view and not `updateWhenOffscreen`: the last pose stays.
    eye.transform().setRotation(quatFromEuler(0, 180, 0));
    bone1->setLocalRotation(quatFromEuler(0, 0, 90));
    runFrames(1);
    EXPECT_FALSE(renderer->isVisible());
    ASSERT_EQ(seenAtPreRender.size(), 3u);
    expectNear(seenAtPreRender[2], {0, 2, 0});
    renderer->updateWhenOffscreen = true;
    runFrames(1);
    ASSERT_EQ(seenAtPreRender.size(), 4u);
    expectNear(seenAtPreRender[3], {-1, 1, 0});
    // Its bounds now follow the skinned vertices.
    expectNear(renderer->bounds().min(), {-1, 0, 0});
    expectNear(renderer->bounds().max(), {1, 1, 0});
}
