#include "RenderScene.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/gl/Graphics.h"

using namespace engine;

namespace {

class SceneRenderingTest : public plumo::test::RenderScene {};

/// A unit cube with one colour per face-normal, faces wound clockwise seen from outside; without normals
/// when `withNormals` is false.
std::shared_ptr<Mesh> cube(bool withNormals = true) {
    auto mesh = std::make_shared<Mesh>("cube");
    std::vector<glm::vec3> vertices, normals;
    std::vector<glm::vec2> uvs;
    std::vector<int> indices;
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            const glm::vec3 n = axes[axis] * sign;
            const glm::vec3 u = axes[(axis + 1) % 3];
            const glm::vec3 v = axes[(axis + 2) % 3];
            const int base = static_cast<int>(vertices.size());
            for (glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)}) {
                vertices.push_back(0.5f * (n + c.x * u + c.y * v));
                normals.push_back(n);
                uvs.push_back(c * 0.5f + 0.5f);
            }
            // Corners 0, 1, 2 run clockwise seen from +n when n is along +axis (u, v, n is left-handed).
            for (int i :
                 sign > 0.0f ? std::vector<int>{0, 1, 2, 0, 2, 3} : std::vector<int>{0, 2, 1, 0, 3, 2}) {
                indices.push_back(base + i);
            }
        }
    }
    mesh->setVertices(vertices);
    if (withNormals) {
        mesh->setNormals(normals);
    }
    mesh->setUVs(0, uvs);
    mesh->setTriangles(indices);
    return mesh;
}

TEST_F(SceneRenderingTest, LitTexturedCubeCoversItsRegionWithTheLitColour) {
    addCamera();
    GameObject& sun = GameObject::create("sun");
    sun.transform().setForward({0.0f, 0.0f, 1.0f}); // straight onto the face looking at the camera
    sun.addComponent<Light>().intensity = 0.8f;
    Light::ambient = glm::vec3(0.2f);
    auto lit = material("Lit", {1.0f, 1.0f, 0.5f, 1.0f});
    lit->setMainTexture(solidTexture({0.5f, 1.0f, 1.0f, 1.0f}));
    addMesh(cube(), lit);

    const FrameCapture frame = render();
    // The front face spans about ±11 pixels around the centre: albedo (0.5, 1, 0.5) × (0.2 + 0.8).
    for (glm::ivec2 p : {glm::ivec2(32, 32), glm::ivec2(24, 24), glm::ivec2(40, 40), glm::ivec2(24, 40)}) {
        expectPixel(frame, p.x, p.y, {128, 255, 128});
    }
    for (glm::ivec2 p : {glm::ivec2(16, 32), glm::ivec2(48, 32), glm::ivec2(32, 2), glm::ivec2(2, 2)}) {
        expectPixel(frame, p.x, p.y, {0, 0, 0});
    }
}

TEST_F(SceneRenderingTest, ALitFaceTakesTheLightByItsAngleWithOrWithoutNormals) {
    Camera& camera = addCamera({0.0f, 0.0f, -5.0f});
    GameObject& sun = GameObject::create("sun");
    sun.transform().setForward(glm::normalize(glm::vec3(0.0f, -0.6f, 0.8f))); // 0.8 onto the front faces
    sun.addComponent<Light>().intensity = 0.8f;
    Light::ambient = glm::vec3(0.2f);
    auto lit = material("Lit", {1.0f, 1.0f, 0.5f, 1.0f});
    lit->setMainTexture(solidTexture({0.5f, 1.0f, 1.0f, 1.0f}));
    const glm::vec3 smooth(-0.8f, 0.0f, 0.0f);
    const glm::vec3 flat(0.8f, 0.0f, 0.0f);
    addMesh(cube(true), lit, smooth);
    addMesh(cube(false), lit, flat); // shaded flat, by each face's own normal

    const FrameCapture frame = render();
    for (const glm::vec3 centre : {smooth, flat}) {
        SCOPED_TRACE(centre.x < 0.0f ? "with normals" : "without normals");
        // Albedo (0.5, 1, 0.5) × (0.2 + 0.8 × 0.8) in the middle of the front face.
        const glm::vec3 p = camera.worldToScreenPoint(centre - glm::vec3(0.0f, 0.0f, 0.5f));
        expectPixel(frame, static_cast<int>(p.x), static_cast<int>(p.y), {107, 214, 107});
    }
}

TEST_F(SceneRenderingTest, AScaledThreeDViewFillsTheWholeFrameAtTheSamePlaces) {
    for (const float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        RenderSystem::stop();
        ASSERT_TRUE(RenderSystem::start({.width = kSize, .height = kSize, .renderScale = scale}).ok());
        GameObject& cameraObject = GameObject::create("camera");
        cameraObject.transform().setPosition({0.0f, 0.0f, -3.0f});
        cameraObject.transform().lookAt(glm::vec3(0.0f));
        cameraObject.addComponent<Camera>().clearColor = {0.0f, 0.0f, 1.0f, 1.0f};
        Light::ambient = glm::vec3(1.0f);
        GameObject& box = addMesh(cube(), material("Unlit", {1.0f, 0.0f, 0.0f, 1.0f}));

        const FrameCapture frame = render();
        EXPECT_EQ(frame.width, kSize);
        EXPECT_EQ(frame.height, kSize);
        // The front face spans about ±11 pixels around the centre at either scale; the clear colour around
        // it.
        for (glm::ivec2 p : {glm::ivec2(32, 32), glm::ivec2(24, 24), glm::ivec2(40, 40)}) {
            expectPixel(frame, p.x, p.y, {255, 0, 0});
        }
        for (glm::ivec2 p : {glm::ivec2(12, 32), glm::ivec2(52, 32), glm::ivec2(2, 2), glm::ivec2(61, 61)}) {
            expectPixel(frame, p.x, p.y, {0, 0, 255});
        }
        Object::destroyImmediate(box);
        Object::destroyImmediate(cameraObject);
    }
}

TEST_F(SceneRenderingTest, BlendedQuadsBlendBackToFrontOverOpaqueOnes) {
    addCamera();
    auto blended = [](glm::vec4 color) {
        auto m = material("Unlit", color);
        m->blendMode = BlendMode::AlphaBlend;
        return m;
    };
    // Added nearest first: drawing in scene order would put the red one on top.
    addMesh(quad(), blended({0.0f, 0.0f, 1.0f, 0.5f}), {0.0f, 0.0f, -1.0f});
    addMesh(quad(), blended({1.0f, 0.0f, 0.0f, 0.5f}), {0.0f, 0.0f, 0.0f});
    addMesh(quad(6.0f), material("Unlit", {0.0f, 1.0f, 0.0f, 1.0f}), {0.0f, 0.0f, 1.0f});

    const FrameCapture frame = render();
    expectPixel(frame, 32, 32, {64, 64, 128}, 3); // green, then red at half, then blue at half
    EXPECT_EQ(frame.screenPixel(32, 32).a, 255);
    expectPixel(frame, 2, 2, {0, 255, 0});
}

TEST_F(SceneRenderingTest, SkinnedMeshFollowsItsBone) {
    addCamera();
    GameObject& bone = GameObject::create("bone");
    GameObject& body = GameObject::create("body");
    auto mesh = quad(0.5f);
    mesh->setBoneWeights(std::vector<BoneWeight>(4, BoneWeight{{0, 0, 0, 0}, {1.0f, 0.0f, 0.0f, 0.0f}}));
    mesh->setBindposes({glm::mat4(1.0f)});
    auto& skinned = body.addComponent<SkinnedMeshRenderer>();
    skinned.setSharedMesh(mesh);
    skinned.bones = {Ref<Transform>(&bone.transform())};
    skinned.updateWhenOffscreen = true;
    skinned.setSharedMaterial(material("Unlit", {1.0f, 1.0f, 1.0f, 1.0f}));

    FrameCapture frame = render();
    expectPixel(frame, 32, 32, {255, 255, 255});
    bone.transform().setPosition({0.8f, 0.0f, 0.0f}); // about 15 pixels to the right
    frame = render();
    expectPixel(frame, 32, 32, {0, 0, 0});
    expectPixel(frame, 47, 32, {255, 255, 255});
}

TEST_F(SceneRenderingTest, IndirectDrawsReadTheirArgumentsAndAZeroIndexCountDrawsNothing) {
    addCamera();
    auto mesh = quad();
    auto unlit = material("Unlit", {1.0f, 0.0f, 1.0f, 1.0f});
    ComputeBuffer arguments(1, 5 * sizeof(std::uint32_t), ComputeBufferType::IndirectArguments); // one record
    const Bounds bounds({0.0f, 0.0f, 0.0f}, glm::vec3(1.0f));

    arguments.setData(std::vector<std::uint32_t>{0, 1, 0, 0, 0});
    Graphics::drawMeshInstancedIndirect(mesh, 0, unlit, bounds, arguments);
    expectPixel(render(), 32, 32, {0, 0, 0});

    // Only the second triangle (indices 3..5: the lower right half).
    arguments.setData(std::vector<std::uint32_t>{3, 1, 3, 0, 0});
    Graphics::drawMeshInstancedIndirect(mesh, 0, unlit, bounds, arguments);
    FrameCapture frame = render();
    expectPixel(frame, 38, 26, {255, 0, 255});
    expectPixel(frame, 26, 38, {0, 0, 0});

    // A draw is queued for one frame only.
    expectPixel(render(), 38, 26, {0, 0, 0});
}

TEST_F(SceneRenderingTest, BuffersUploadOncePerChangeAndInPlaceWhileTheirSizeStays) {
    addCamera();
    addCamera().depth = 1.0f; // a second camera sees the same mesh in the same frame
    auto mesh = quad();
    addMesh(mesh, material("Unlit", glm::vec4(1.0f)));

    render();
    EXPECT_EQ(RenderSystem::stats().bufferUploads, 2u); // vertices and indices, once for both cameras
    EXPECT_EQ(RenderSystem::stats().bufferReallocations, 2u);
    RenderSystem::resetStats();
    render();
    EXPECT_EQ(RenderSystem::stats().bufferUploads, 0u);

    mesh->setVertices({{-0.4f, -0.4f, 0.0f}, {-0.4f, 0.4f, 0.0f}, {0.4f, 0.4f, 0.0f}, {0.4f, -0.4f, 0.0f}});
    render();
    EXPECT_EQ(RenderSystem::stats().bufferUploads, 1u);
    EXPECT_EQ(RenderSystem::stats().bufferReallocations, 0u);
    EXPECT_EQ(RenderSystem::stats().drawCalls, 4u); // two cameras, two frames since the reset
}

TEST_F(SceneRenderingTest, ParticlesAreCameraFacingSpritesOnTheCamerasLayers) {
    Camera& camera = addCamera();
    GameObject& object = GameObject::create("sparks");
    auto& sparks = object.addComponent<ParticleSystem>();
    sparks.shape.enabled = false; // at the origin
    sparks.emission.enabled = false;
    sparks.main.startSpeed = 0.0f;
    sparks.main.startSize = 1.0f;
    sparks.main.startColor = glm::vec4(1.0f, 0.0f, 0.0f, 1.0f);
    sparks.emit(1);

    FrameCapture frame = render();
    expectPixel(frame, 32, 32, {255, 0, 0}, 8); // the sprite's middle is opaque
    expectPixel(frame, 32, 45, {0, 0, 0});      // beyond its half size of about 9 pixels

    camera.cullingMask = ~(1u << object.layer());
    expectPixel(render(), 32, 32, {0, 0, 0});

    // A faded-out particle draws nothing.
    camera.cullingMask = ~0u;
    sparks.clear();
    sparks.main.startColor = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
    sparks.emit(1);
    RenderSystem::resetStats();
    expectPixel(render(), 32, 32, {0, 0, 0});
    EXPECT_EQ(RenderSystem::stats().drawCalls, 0u);
}

} // namespace
