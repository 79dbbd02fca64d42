/*
 * Checks a collider that builds a signed distance field from a cube mesh and uses it to push fur
 * nodes out of the cube. The fixture owns a one-node buffer and its two fur vertices; a test hands
 * both to collideWith and reads them back to see whether the node moved. The field is built either
 * by a camera's pre-render event during runFrames or by a direct call to updateSDF, and its
 * content version tells a rebuild from a kept field. The last test covers the component that
 * destroys another one.
 */
#include "CubeMesh.h"
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/runtime/MeshBufferData.h"
#include "PlumoGroomingTool/simulation/DestroyObject.h"
#include "PlumoGroomingTool/simulation/SDFCollider.h"
#include "PlumoGroomingTool/simulation/SDFColliderCommon.h"
#include "PlumoGroomingTool/simulation/VerletNode.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "engine/render/Camera.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

using namespace PlumoGroomingTool;

namespace {

class SDFColliderTest : public plumo::test::TestWorld {
protected:
    SDFColliderTest() { registerComputeShaders(); }
    // The buffers are released in the destructor body, while the world of the base class still
    // stands.
    ~SDFColliderTest() override {
        nodes.release();
        vertices.release();
    }

    /// One free node 0.05 inside the cube's +x face (at the origin of the world), with its two vertices.
    void placeNode(const glm::vec3& cubePosition) {
        VerletNode node = VerletNode::atRest(cubePosition + glm::vec3(0.45f, 0, 0));
        nodes.setData(std::vector<VerletNode>{node});
        MeshBufferData vertex;
        vertex.vertices = node.position;
        // Both vertices start exactly on the node, so after a push either of them can be compared
        // with nodeX().
        vertices.setData(std::vector<MeshBufferData>{vertex, vertex});
    }
    float nodeX() const { return nodes.getData<VerletNode>()[0].position.x; }

    engine::ComputeBuffer nodes{1, sizeof(VerletNode)};
    engine::ComputeBuffer vertices{2, sizeof(MeshBufferData), engine::ComputeBufferType::Raw};
};

TEST_F(SDFColliderTest, BuildsItsFieldWhenTheMeshDeformsOrOnceWhenStatic) {
    // The field is built from a camera's event, so without this object runFrames would leave it
    // unbuilt.
    engine::GameObject& eye = engine::GameObject::create("camera");
    eye.addComponent<engine::Camera>();
    engine::GameObject& cube = plumo::test::cubeObject();
    SDFCollider& collider = cube.addComponent<SDFCollider>();
    ASSERT_TRUE(collider.sdfColliderCommon); // initialised while playing
    ASSERT_TRUE(collider.verletSimulationSettings);
    EXPECT_TRUE(collider.isFirst);
    EXPECT_FALSE(collider.sdfColliderCommon->sdf.isValid());

    runFrames(1); // the camera's pre-render event builds it
    ASSERT_TRUE(collider.sdfColliderCommon->sdf.isValid());
    EXPECT_FALSE(collider.isFirst);
    // Still or moved as a whole, it keeps its field (a new scale builds it anew).
    std::uint64_t version = collider.sdfColliderCommon->sdf.contentVersion();
    runFrames(1);
    cube.transform().setPosition({0.2f, 0.0f, -0.3f});
    runFrames(1);
    EXPECT_EQ(collider.sdfColliderCommon->sdf.contentVersion(), version);
    cube.transform().setLocalScale(glm::vec3(1.2f));
    runFrames(1);
    EXPECT_GT(collider.sdfColliderCommon->sdf.contentVersion(), version);
    cube.transform().setLocalScale(glm::vec3(1.0f));
    cube.transform().setPosition(glm::vec3(0.0f));

    // The scale has gone from 1.2 back to 1 since the last build, which would make a non-static
    // collider build again. A static one that has a field keeps it, so the version stays the same
    // over two frames.
    collider.isStatic = true;
    version = collider.sdfColliderCommon->sdf.contentVersion();
    runFrames(2);
    EXPECT_EQ(collider.sdfColliderCommon->sdf.contentVersion(), version);

    // Made inactive: resources gone, events unsubscribed; active again: built anew once.
    cube.setActive(false);
    EXPECT_FALSE(collider.sdfColliderCommon);
    EXPECT_FALSE(collider.meshBaker);
    // A frame passes while the object is inactive, so a handler left subscribed would run here
    // without its resources.
    runFrames(1);
    cube.setActive(true);
    runFrames(1);
    ASSERT_TRUE(collider.sdfColliderCommon);
    EXPECT_TRUE(collider.sdfColliderCommon->sdf.isValid());
    version = collider.sdfColliderCommon->sdf.contentVersion();
    runFrames(1);
    EXPECT_EQ(collider.sdfColliderCommon->sdf.contentVersion(), version);

    // An unsupported platform builds nothing.
    collider.isStatic = false;
    collider.verletSimulationSettings->isUnsupportedSDFPlatform = true;
    // Drops the field that is still valid from the static phase; otherwise the check after the
    // next frame would see the old one.
    collider.recreateSDF();
    runFrames(1);
    EXPECT_FALSE(collider.sdfColliderCommon->sdf.isValid());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(SDFColliderTest, CollidesOnlyWithFurWithinOneUnit) {
    engine::GameObject& cube = plumo::test::cubeObject();
    cube.transform().setPosition({3, 0, 0});
    SDFCollider& collider = cube.addComponent<SDFCollider>();
    // Builds the field directly, so this test needs neither a camera nor a frame.
    collider.updateSDF();
    placeNode({3, 0, 0});

    // Fur bounds ending 1.2 short of the cube's bounds: no work.
    collider.collideWith(nodes, engine::Bounds({0, 0, 0}, {2.6f, 1, 1}), vertices, sizeof(MeshBufferData));
    EXPECT_FLOAT_EQ(nodeX(), 3.45f);
    // The fur bounds are grown by one unit on both sides of each axis: 2.6 + 2 = 4.6 and 1 + 2 =
    // 3. They then reach x = 2.3, short of the cube's side at 2.5; with a size of 3.4 they reach
    // 2.7 and overlap it.
    EXPECT_EQ(collider.collideBounds.size(), glm::vec3(4.6f, 3, 3));

    // Ending 0.8 short: within one unit, the node is pushed out with its vertices.
    collider.collideWith(nodes, engine::Bounds({0, 0, 0}, {3.4f, 1, 1}), vertices, sizeof(MeshBufferData));
    EXPECT_NEAR(nodeX(), 3.5f + collider.verletSimulationSettings->colliderSkinWidth, 1e-3f);
    EXPECT_FLOAT_EQ(vertices.getData<MeshBufferData>()[1].vertices.x, nodeX());

    // A disabled collider does no work.
    placeNode({3, 0, 0});
    collider.setEnabled(false);
    // These bounds lie right on the cube, so the disabled state is the one thing that can keep the
    // node at 3.45.
    collider.collideWith(nodes, engine::Bounds({3, 0, 0}, {1, 1, 1}), vertices, sizeof(MeshBufferData));
    EXPECT_FLOAT_EQ(nodeX(), 3.45f);
}

TEST_F(SDFColliderTest, DestroyObjectRemovesItsTargetAndItselfInItsFirstFrame) {
    engine::GameObject& cube = plumo::test::cubeObject();
    // A Ref turns false once its component is destroyed, so it can still be tested after the
    // frame, where a plain reference would dangle.
    engine::Ref<SDFCollider> collider = cube.addComponent<SDFCollider>();
    engine::GameObject& remover = engine::GameObject::create("remover");
    engine::Ref<DestroyObject> destroyer = remover.addComponent<DestroyObject>();
    destroyer->destroyTarget = collider;
    runFrames(1);
    EXPECT_FALSE(collider);
    EXPECT_FALSE(destroyer);
    // The target was the component, not its object: the cube and its renderer must survive.
    EXPECT_NE(cube.getComponent<engine::MeshRenderer>(), nullptr);
}

} // namespace
