/*
 * Drives PlumoRenderersController through its life: building the fur mesh and its objects, placing
 * them, dropping them and destroying them. createRendererObject comes first in the tests that need
 * objects, and isReady tells whether the controller currently has them. The fur object and the
 * motion vector object share one mesh, and the controller keeps a handle to that mesh's vertex
 * buffer. clearObjects and destroy differ: the first leaves the old objects alive and the mesh
 * reusable, the second removes both.
 */
#include "PlumoGroomingTool/runtime/PlumoRenderersController.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

using namespace PlumoGroomingTool;
using engine::MotionVectorGenerationMode;

namespace {

/// Indices of two strands of a card with 4 vertices.
const std::vector<int> kIndices{0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7};

// The controller is a member of the fixture, so it is destroyed before the TestWorld base.
class PlumoRenderersControllerTest : public plumo::test::TestWorld {
protected:
    /// A source object drawing a box of size `size` at `center`.
    engine::MeshRenderer& sourceRenderer(const glm::vec3& center, const glm::vec3& size) {
        auto mesh = std::make_shared<engine::Mesh>("box");
        // Two opposite corners are enough, as only the extent of the mesh matters here. Centre (4,
        // 0, -1) with size (1, 2, 1) gives (3.5, -1, -1.5) and (4.5, 1, -0.5).
        mesh->setVertices({center - size * 0.5f, center + size * 0.5f});
        engine::GameObject& object = engine::GameObject::create("source");
        object.addComponent<engine::MeshFilter>().setSharedMesh(mesh);
        return object.addComponent<engine::MeshRenderer>();
    }

    PlumoRenderersController controller;
    std::shared_ptr<engine::Material> motionMaterial = std::make_shared<engine::Material>();
    std::shared_ptr<engine::Material> furMaterial = std::make_shared<engine::Material>();
};

TEST_F(PlumoRenderersControllerTest, CreatesTheFurMeshAndBothObjects) {
    // The 12 indices form 4 triangles and reach up to 7, so they need all 8 vertices.
    controller.createRendererObject(false, false, motionMaterial, 8, kIndices);
    ASSERT_TRUE(controller.isReady());

    const auto& mesh = controller.hairMesh;
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->vertexCount(), 8);
    EXPECT_EQ(mesh->triangles(), kIndices);
    EXPECT_EQ(mesh->indexFormat(), engine::IndexFormat::UInt32);
    // Bytes from one vertex to the next; the value must follow any change to the vertex
    // attributes.
    EXPECT_EQ(controller.getVertexBufferStride(), 88);
    // The extra channels must exist from the start with one zeroed entry per vertex.
    EXPECT_EQ(mesh->uv(3), std::vector<glm::vec2>(8, glm::vec2(0.0f)));
    EXPECT_EQ(mesh->colors(), std::vector<glm::vec4>(8, glm::vec4(0.0f)));
    EXPECT_EQ(controller.hairMeshBuffer, mesh->getVertexBuffer(0));
    // Raw buffers are addressed by byte offset, so both vertex and index buffer have to be made
    // with this type.
    EXPECT_TRUE(controller.hairMeshBuffer.hasType(engine::ComputeBufferType::Raw));
    EXPECT_TRUE(mesh->getIndexBuffer().hasType(engine::ComputeBufferType::Raw));

    engine::GameObject& fur = *controller.hairMeshRendererObject;
    EXPECT_EQ(fur.name(), "PlumoRendererFurRenderer");
    EXPECT_EQ(fur.getComponent<engine::MeshFilter>()->sharedMesh(), mesh);
    EXPECT_EQ(controller.hairMeshMeshRenderer.get(), fur.getComponent<engine::MeshRenderer>());
    // The fur object itself contributes camera motion only; object motion is left to the second
    // object, which draws the same mesh with the motion material.
    EXPECT_EQ(controller.hairMeshMeshRenderer->motionVectorGenerationMode,
              MotionVectorGenerationMode::Camera);

    ASSERT_TRUE(controller.motionVectorRendererObject);
    engine::GameObject& motion = *controller.motionVectorRendererObject;
    EXPECT_EQ(motion.name(), "PlumoRendererMotionVectorRenderer");
    EXPECT_EQ(motion.getComponent<engine::MeshFilter>()->sharedMesh(), mesh);
    EXPECT_EQ(controller.motionVectorMeshRenderer->motionVectorGenerationMode,
              MotionVectorGenerationMode::Object);
    EXPECT_EQ(controller.motionVectorMeshRenderer->sharedMaterial(), motionMaterial);
}

TEST_F(PlumoRenderersControllerTest, UniversalPipelineHasNoMotionVectorObject) {
    // The second flag alone suppresses the motion vector object, even though a motion material is
    // passed. The fur object is enough for isReady.
    controller.createRendererObject(false, true, motionMaterial, 8, kIndices);
    EXPECT_TRUE(controller.isReady());
    EXPECT_FALSE(controller.motionVectorRendererObject);
    // The missing object counts as inactive: switching on sets camera motion, switching off then does
    // nothing.
    engine::MeshRenderer& renderer = *controller.hairMeshMeshRenderer;
    // Set by hand to a value that differs from Camera, so the next call has a visible effect.
    renderer.motionVectorGenerationMode = MotionVectorGenerationMode::ForceNoMotion;
    controller.setMotionVectorEnabledState(true, true);
    EXPECT_EQ(renderer.motionVectorGenerationMode, MotionVectorGenerationMode::Camera);
    controller.setMotionVectorEnabledState(true, false);
    EXPECT_EQ(renderer.motionVectorGenerationMode, MotionVectorGenerationMode::Camera);
    // destroy has to cope with a motion vector object that was never made.
    controller.destroy();
    EXPECT_FALSE(controller.isReady());
}

TEST_F(PlumoRenderersControllerTest, AfterClearObjectsTheMeshIsReusedWithNewObjects) {
    controller.createRendererObject(false, false, motionMaterial, 8, kIndices);
    const auto mesh = controller.hairMesh;
    // A second reference, taken before the controller lets go of its own, is the only way to see
    // what becomes of the old object.
    engine::Ref<engine::GameObject> oldFur = controller.hairMeshRendererObject;
    controller.clearObjects();
    EXPECT_FALSE(controller.isReady());

    const std::vector<int> fewer{0, 2, 1};
    // The reused mesh shrinks from 8 to 4 vertices and from 12 to 3 indices. The stored buffer
    // handle must match the mesh again after the resize, or later writes would miss it.
    controller.createRendererObject(false, false, motionMaterial, 4, fewer);
    EXPECT_EQ(controller.hairMesh, mesh);
    EXPECT_EQ(mesh->vertexCount(), 4);
    EXPECT_EQ(mesh->triangles(), fewer);
    EXPECT_EQ(controller.hairMeshBuffer, mesh->getVertexBuffer(0));
    // Still set, so clearObjects only forgets the object and does not destroy it. The caller is
    // left with an object that the controller no longer tracks.
    ASSERT_TRUE(oldFur);
    EXPECT_NE(controller.hairMeshRendererObject.get(), oldFur.get());
}

TEST_F(PlumoRenderersControllerTest, DestroyRemovesObjectsBufferAndMesh) {
    controller.createRendererObject(false, false, motionMaterial, 8, kIndices);
    // These handles are copied because destroy clears the controller's members. A reference tests
    // false once its object is destroyed, and the buffer copy turns invalid when the shared buffer
    // is released.
    engine::Ref<engine::GameObject> fur = controller.hairMeshRendererObject;
    engine::Ref<engine::GameObject> motion = controller.motionVectorRendererObject;
    engine::ComputeBuffer buffer = controller.hairMeshBuffer;
    controller.destroy();
    EXPECT_FALSE(fur);
    EXPECT_FALSE(motion);
    EXPECT_FALSE(buffer.isValid());
    EXPECT_FALSE(controller.hairMesh);
    EXPECT_FALSE(controller.isReady());
    // Without a mesh the stride is 0 rather than the last known value.
    EXPECT_EQ(controller.getVertexBufferStride(), 0);
}

TEST_F(PlumoRenderersControllerTest, BoundsAreThreeTimesTheSource) {
    // With no source renderer the box is centred on the given position and has a fixed edge of 3.
    const engine::Bounds alone = PlumoRenderersController::calculateBounds({1, 2, 3}, nullptr);
    EXPECT_EQ(alone.center, glm::vec3(1, 2, 3));
    EXPECT_EQ(alone.size(), glm::vec3(3, 3, 3));

    const engine::MeshRenderer& source = sourceRenderer({4, 0, -1}, {1, 2, 1});
    // With a source the position argument is ignored: the centre comes from the source's bounds,
    // and each side is tripled, (1, 2, 1) becoming (3, 6, 3).
    const engine::Bounds around = PlumoRenderersController::calculateBounds({1, 2, 3}, &source);
    EXPECT_EQ(around.center, glm::vec3(4, 0, -1));
    EXPECT_EQ(around.size(), glm::vec3(3, 6, 3));
}

TEST_F(PlumoRenderersControllerTest, SetupRenderersPlacesAndDressesTheFur) {
    controller.createRendererObject(false, false, motionMaterial, 8, kIndices);
    engine::MeshRenderer& source = sourceRenderer({0, 1, 0}, {1, 1, 1});
    source.gameObject().setLayer(9);
    source.renderingLayerMask = 6;
    engine::GameObject& fur = *controller.hairMeshRendererObject;
    // The fur is moved and turned first, so that both the skipped calls and the later reset can be
    // told apart from the default pose.
    fur.transform().setPosition({5, 5, 5});
    fur.transform().setRotation(glm::angleAxis(1.0f, glm::vec3(0, 1, 0)));

    // Nothing happens in a create-mesh pass or without material.
    controller.setupRenderers(true, furMaterial, {}, &source, false, true);
    controller.setupRenderers(false, nullptr, {}, &source, false, true);
    EXPECT_EQ(fur.transform().position(), glm::vec3(5, 5, 5));
    EXPECT_FALSE(controller.hairMeshMeshRenderer->sharedMaterial());

    controller.setupRenderers(false, furMaterial, {}, &source, false, true);
    engine::MeshRenderer& renderer = *controller.hairMeshMeshRenderer;
    EXPECT_EQ(renderer.sharedMaterial(), furMaterial);
    EXPECT_EQ(fur.transform().position(), glm::vec3(0.0f));
    // glm::quat takes w first, so this is the identity rotation.
    EXPECT_EQ(fur.transform().rotation(), glm::quat(1, 0, 0, 0));
    // Layer and rendering layer mask are copied from the source, so the fur is drawn wherever the
    // source is.
    EXPECT_EQ(fur.layer(), 9);
    EXPECT_EQ(renderer.renderingLayerMask, 6u);
    EXPECT_EQ(controller.getRendererBounds().size(), glm::vec3(3, 3, 3));
    EXPECT_EQ(controller.getRendererBounds().center, glm::vec3(0, 1, 0));
    // The motion vector renderer must get the same enlarged bounds, or it could be culled while
    // the fur is still visible.
    EXPECT_EQ(controller.motionVectorMeshRenderer->bounds().size(), glm::vec3(3, 3, 3));

    // Motion vectors off, then on again.
    engine::GameObject& motion = *controller.motionVectorRendererObject;
    // The last argument switches motion vectors. Off deactivates the second object and also stops
    // the fur's own camera motion; on reverses both.
    controller.setupRenderers(false, furMaterial, {}, &source, false, false);
    EXPECT_FALSE(motion.activeSelf());
    EXPECT_EQ(renderer.motionVectorGenerationMode, MotionVectorGenerationMode::ForceNoMotion);
    controller.setupRenderers(false, furMaterial, {}, &source, false, true);
    EXPECT_TRUE(motion.activeSelf());
    EXPECT_EQ(renderer.motionVectorGenerationMode, MotionVectorGenerationMode::Camera);

    // Only the renderer component is toggled here; the controller keeps its objects.
    controller.disableRenderer();
    EXPECT_FALSE(renderer.enabled());
    controller.enableRenderer();
    EXPECT_TRUE(renderer.enabled());
    controller.destroy();
}

TEST_F(PlumoRenderersControllerTest, WithoutFurObjectsEverythingIsQuiet) {
    // Nothing was created and the source is null, so each call has to return early without
    // logging. destroy is included because it may run on a controller that was never set up.
    controller.setupRenderers(false, furMaterial, {}, nullptr, false, true);
    controller.setMotionVectorEnabledState(false, true);
    controller.disableRenderer();
    controller.destroy();
    EXPECT_FALSE(controller.isReady());
    // Without a renderer the bounds are empty, not the default box of edge 3.
    EXPECT_EQ(controller.getRendererBounds().size(), glm::vec3(0.0f));
    EXPECT_TRUE(log.entries().empty());
}

} // namespace
