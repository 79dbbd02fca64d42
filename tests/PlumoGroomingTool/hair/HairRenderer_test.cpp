/*
 * Runs a hair renderer inside a simulated world and checks its dispatches, buffers, strip mesh and
 * simulated nodes, on the CPU device and in one case on the GL device too. Assets are built from
 * plain point lists, strand after strand, so point i of strand s sits at s * pointsPerStrand + i
 * in the asset and the node buffer, and its two strip vertices start at twice that index. Some
 * tests swap the real compute shader for a probe that writes to a shared record list, which the
 * fixture empties for each test. The container has to be in place before the object becomes
 * active, since activation builds the resources; settings are changed after that and before the
 * frames run.
 */
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/FurMaterials.h"
#include "PlumoGroomingTool/Shader/VerletStrandSolver.h"
#include "PlumoGroomingTool/authoring/FurCreator.h"
#include "PlumoGroomingTool/hair/HairContainer.h"
#include "PlumoGroomingTool/hair/HairRenderer.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "PlumoGroomingTool/runtime/MeshBufferData.h"
#include "PlumoGroomingTool/simulation/VerletNode.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/gpu/ComputeKernel.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/KernelBindings.h"
#include "engine/gpu/ShaderProperty.h"
#include "engine/math/MathUtils.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/resources/Resources.h"
#include "support/ComputeDevices.h"
#include "support/GlmExpect.h"
#include "support/HairTestCurves.h"
#include "support/TestWorld.h"

#include <deque>
#include <gtest/gtest.h>

using namespace PlumoGroomingTool;
using plumo::test::expectNear;

namespace {

/// What one dispatch of the probe "AllInOneKernel" saw.
struct HairDispatch {
    int groups = 0;
    int nearestPow = 0;
    int strandPoints = 0;
    int nodes = 0;
    float extraScale = 0.0f;
    bool initialize = false;
    bool skinned = false;
};

// Shared by the probe kernel and the tests. A deque keeps references to its elements valid while
// it grows at the end, which the kernel relies on when it holds a pointer to its newest record.
// Clearing the list leaves that pointer dangling until the next bind, so clear only between
// frames.
std::deque<HairDispatch>& hairDispatches() {
    static std::deque<HairDispatch> dispatches;
    return dispatches;
}

/// Records its dispatches instead of computing anything.
class ProbeHairKernel : public engine::ComputeKernel {
public:
    ProbeHairKernel() : ComputeKernel("AllInOneKernel", {256, 1, 1}) {}
    void bind(engine::KernelBindings& bindings) override {
        using engine::ShaderProperty;
        // Each bind opens a new record, so the list's size is the number of dispatches and its
        // order is the order of the frames.
        HairDispatch& record = hairDispatches().emplace_back();
        record.nearestPow = bindings.getInt(ShaderProperty::id("nearestPow"));
        record.strandPoints = bindings.getInt(ShaderProperty::id("strandPointsCount"));
        record.nodes = bindings.getInt(ShaderProperty::id("verletNodesCount"));
        record.extraScale = bindings.getFloat(ShaderProperty::id("extraScale"));
        record.initialize = bindings.isKeywordEnabled("INITIALIZE_VERLET_NODES");
        record.skinned = bindings.isKeywordEnabled("IS_SKINNED");
        // Kept so that execute, which is const and receives no bindings, can still count into the
        // record of this dispatch.
        record_ = &record;
    }
    void execute(const engine::KernelThread& thread) const override {
        // One thread in each group has index 0, so this counts groups and not their 256 threads.
        // The addition is atomic because groups may run in parallel.
        if (thread.groupIndex == 0) {
            std::atomic_ref<int>(record_->groups).fetch_add(1);
        }
    }

private:
    HairDispatch* record_ = nullptr;
};

class HairRendererTest : public plumo::test::TestWorld {
protected:
    // Registers the real shaders first. A test that wants the probe adds it under the name
    // "HairRenderer" afterwards, and before it creates the renderer.
    HairRendererTest() {
        registerComputeShaders();
        registerFurMaterials();
        hairDispatches().clear();
        engine::GameObject& eye = engine::GameObject::create("Main Camera");
        eye.setTag("MainCamera");
        eye.transform().setPosition({0.0f, 0.5f, -4.0f});
        eye.addComponent<engine::Camera>();
    }

    /// Unskinned strands of `points` points 0.1 apart, from roots 0.1 apart along z at height 1, running
    /// along `direction`.
    static std::shared_ptr<HairContainer> strands(int count, int points, const glm::vec3& direction) {
        std::vector<glm::vec3> positions;
        for (int s = 0; s < count; ++s) {
            for (int i = 0; i < points; ++i) {
                positions.push_back(glm::vec3(0.0f, 1.0f, 0.1f * s) + direction * (0.1f * i));
            }
        }
        return HairContainer::createFromAlembicWithoutSkinning(positions, points, {});
    }

    // Adds the renderer while the object is inactive, so that the container is already set when
    // activation builds the mesh and buffers. Callers can therefore check the buffers before the
    // first frame. The object is left active even if it was inactive before.
    static HairRenderer& addHair(engine::GameObject& object, std::shared_ptr<HairContainer> container) {
        object.setActive(false);
        auto& hair = object.addComponent<HairRenderer>();
        hair.hairContainer = std::move(container);
        object.setActive(true);
        return hair;
    }

    /// Midpoints of each point's two strip vertices.
    static std::vector<glm::vec3> stripPoints(HairRenderer& hair) {
        // Reads the mesh buffer back from the compute device. Vertices 2p and 2p + 1 lie either
        // side of point p, so their midpoint cancels the strip width and the result has the same
        // indices as the asset's points.
        const auto vertices = hair.renderersController.hairMeshBuffer.getData<MeshBufferData>();
        std::vector<glm::vec3> points;
        for (std::size_t i = 0; i + 1 < vertices.size(); i += 2) {
            points.push_back((vertices[i].vertices + vertices[i + 1].vertices) * 0.5f);
        }
        return points;
    }

    static std::vector<VerletNode> nodes(HairRenderer& hair) {
        return hair.verletNodesBuffer.getData<VerletNode>();
    }
};

TEST_F(HairRendererTest, OneDispatchAFrameCoversEveryStrandAndInitialisesTheNodesOnlyFirst) {
    engine::Resources::add<engine::ComputeShader>(
        "HairRenderer",
        engine::ComputeShader::create(engine::ComputeProgram::of<ProbeHairKernel>("HairRenderer")));
    engine::GameObject& object = engine::GameObject::create("hairy");
    object.transform().setLocalScale(glm::vec3(1.5f));
    auto container = strands(100, 12, {0, -1, 0});
    container->objectScaleAtSkinning = 1.0f;
    HairRenderer& hair = addHair(object, container);
    // 100 strands of 12 points give 1200 points with two vertices each, so 2400. Each strand has
    // 11 segments of two triangles: 100 * 11 * 6 = 6600 indices.
    EXPECT_EQ(hair.renderersController.hairMesh->vertexCount(), 2400);
    EXPECT_EQ(hair.renderersController.hairMesh->indexCount(), 6600);
    EXPECT_EQ(hair.verletNodesBuffer.count(), 1200u);
    EXPECT_EQ(hair.hairStrandPointsBuffer.count(), 1200u);
    // One entry for each position along a strand, shared by all strands, hence 12 and not 1200.
    EXPECT_EQ(hair.strandShapeBuffer.count(), 12u);
    runFrames(3);

    ASSERT_EQ(hairDispatches().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const HairDispatch& dispatch = hairDispatches()[i];
        // The group count follows the padded strand length: 12 points round up to 16, 100 * 16 =
        // 1600 threads, and 1600 / 256 rounds up to 7. Counting only the 1200 real nodes would
        // give 5.
        EXPECT_EQ(dispatch.groups, 7);
        EXPECT_EQ(dispatch.nearestPow, 16);
        EXPECT_EQ(dispatch.strandPoints, 12);
        EXPECT_EQ(dispatch.nodes, 1200);
        EXPECT_FALSE(dispatch.skinned);
        EXPECT_EQ(dispatch.initialize, i == 0) << "frame " << i + 1;
        // With an object scale of 1.5, the two expected values fit one plus the difference of the
        // scales: 1 + 1.5 - 1.0 = 1.5 here, and 1 + 1.5 - 2.0 = 0.5 below. A quotient would give
        // 0.75 for the second.
        EXPECT_FLOAT_EQ(dispatch.extraScale, 1.5f);
    }
    // Changed on the live asset without a rebuild: the scale is read again for each dispatch.
    container->objectScaleAtSkinning = 2.0f;
    runFrames(1);
    EXPECT_FLOAT_EQ(hairDispatches().back().extraScale, 0.5f);

    // A rebuild initialises the nodes again.
    hair.recreate();
    runFrames(1);
    EXPECT_TRUE(hairDispatches().back().initialize);
}

TEST_F(HairRendererTest, ResourcesClearedWhileActiveAreRebuiltOnTheNextFrame) {
    engine::Resources::add<engine::ComputeShader>(
        "HairRenderer",
        engine::ComputeShader::create(engine::ComputeProgram::of<ProbeHairKernel>("HairRenderer")));
    engine::GameObject& object = engine::GameObject::create("hairy");
    HairRenderer& hair = addHair(object, strands(3, 4, {0, 1, 0}));
    runFrames(1);
    hair.clearResources();
    EXPECT_FALSE(hair.renderersController.isReady());
    runFrames(1);
    ASSERT_TRUE(hair.renderersController.isReady());
    EXPECT_EQ(hair.renderersController.hairMesh->vertexCount(), 24);
    EXPECT_EQ(hair.verletNodesBuffer.count(), 12u);
    // Drops the records up to and including the rebuilding frame. The next dispatch must still be
    // the initialising one, so the rebuild may not use it up before the new nodes are drawn.
    hairDispatches().clear();
    runFrames(2);
    ASSERT_EQ(hairDispatches().size(), 2u) << "drawn again every frame";
    EXPECT_TRUE(hairDispatches()[0].initialize);
    EXPECT_FALSE(hairDispatches()[1].initialize);
}

TEST_F(HairRendererTest, StripWidthStretchesAboveTheThreshold) {
    engine::GameObject& object = engine::GameObject::create("hairy");
    HairRenderer& hair = object.addComponent<HairRenderer>();
    // Without a container there is no width to read, and the answer is zero instead of a crash.
    EXPECT_EQ(hair.getStrandsWidth(), 0.0f);
    hair.hairContainer = std::make_shared<HairContainer>();
    // The first two widths come back unchanged and the third is multiplied by five: 0.0035 * 5 =
    // 0.0175. The threshold therefore lies somewhere from 0.0025 up to 0.0035.
    for (const auto& [width, expected] :
         {std::pair{0.0005f, 0.0005f}, {0.0025f, 0.0025f}, {0.0035f, 0.0175f}}) {
        hair.hairContainer->strandsWidth = width;
        EXPECT_NEAR(hair.getStrandsWidth(), expected, 1e-7f) << width;
    }
}

TEST_F(HairRendererTest, SkinnedStripsFollowAMovingBoneBesideFur) {
    const plumo::test::SkinnedHead head = plumo::test::createSkinnedHead();
    const std::vector<plumo::test::Curve> curves =
        plumo::test::ponytail({0.0f, 0.45f, 0.0f}, 20, 8, 0.6f, 0.1f);
    std::vector<glm::vec3> points;
    for (const auto& curve : curves) {
        points.insert(points.end(), curve.begin(), curve.end());
    }
    auto container = HairContainer::createFromAlembicAndSkin(points, 8, *head.object);
    ASSERT_NE(container, nullptr);
    auto fur = std::make_shared<FurContainer>();
    auto layer = std::make_shared<HairStrandLayer>();
    // Rooted on the head's first triangle: fur made for another model would be refused.
    const std::vector<int> headTriangles =
        head.object->getComponent<engine::SkinnedMeshRenderer>()->sharedMesh()->triangles();
    HairStrand strand;
    strand.triangles = {static_cast<float>(headTriangles[0]), static_cast<float>(headTriangles[1]),
                        static_cast<float>(headTriangles[2])};
    strand.barycentricCoordinates = glm::vec3(1.0f / 3.0f);
    // Fifty copies of one strand are enough, as only the vertex total is checked: 500 vertices at
    // the end means ten for each strand.
    layer->layerHairStrands = std::vector<HairStrand>(50, strand);
    fur->layerStrandsList.push_back(layer);
    head.object->setActive(false);
    head.object->addComponent<FurRenderer>().furContainer = fur;
    HairRenderer& hair = addHair(*head.object, container);
    // Rebuilding has to replace missing settings, because the line after it dereferences them.
    hair.settings = nullptr;
    hair.recreate();
    hair.settings->verletSimulationSettings->enableMovement = false; // strips follow the skin exactly
    runFrames(2);
    const std::vector<glm::vec3> rest = stripPoints(hair);
    // Stops the test before the loops index both lists with the same i.
    ASSERT_EQ(rest.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        expectNear(rest[i], points[i], 1e-3f);
    }

    head.bone->transform().setLocalPosition({0.3f, -0.2f, 0.1f});
    head.bone->transform().setLocalRotation(engine::quatFromEuler(0.0f, 0.0f, 30.0f));
    runFrames(2);
    // The expected place is the bone's full matrix applied to the original points. That holds only
    // if the hair is bound wholly to this bone and the bone started out at identity.
    const glm::mat4 bone = head.bone->transform().localToWorldMatrix();
    const std::vector<glm::vec3> moved = stripPoints(hair);
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        expectNear(moved[i], glm::vec3(bone * glm::vec4(points[i], 1.0f)), 2e-3f);
    }
    EXPECT_EQ(head.object->getComponent<FurRenderer>()->getVerticesCount(), 500);
    // Fails on an error from either renderer, so the fur and the hair must both have accepted the
    // shared head.
    for (const auto& entry : log.entries()) {
        EXPECT_NE(entry.level, engine::LogLevel::Error) << entry.text;
    }
}

TEST_F(HairRendererTest, TheGlDeviceDrawsTheSameStripsAsTheCpuDevice) {
    // Skinned, coloured hair stepped with gravity against a sphere and the head's own field: the
    // renderer's bindings reach the GL source (a missing one would skip the dispatch with an error).
    std::string why;
    const auto context = plumo::test::openComputeContext(why);
    if (!context) {
        GTEST_SKIP() << why;
    }
    // Index 0 holds the CPU result and index 1 the GL result, in the order of the loop below.
    std::vector<std::vector<MeshBufferData>> strips;
    for (const auto device : {engine::ComputeDeviceChoice::Cpu, engine::ComputeDeviceChoice::Gl}) {
        // The device is chosen before the head and the hair exist, so whatever the renderer builds
        // in this pass comes after the choice.
        engine::ComputeDevices::choose(device);
        const plumo::test::SkinnedHead head = plumo::test::createSkinnedHead();
        engine::GameObject& ball = engine::GameObject::create("ball");
        ball.transform().setPosition({0.25f, 0.3f, 0.0f});
        auto& sphere = ball.addComponent<engine::SphereCollider>();
        sphere.setRadius(0.15f);
        std::vector<glm::vec3> points;
        for (const auto& curve : plumo::test::ponytail({0.0f, 0.45f, 0.0f}, 20, 8, 0.6f, 0.1f)) {
            points.insert(points.end(), curve.begin(), curve.end());
        }
        auto container = HairContainer::createFromAlembicAndSkin(points, 8, *head.object);
        ASSERT_NE(container, nullptr);
        for (std::size_t i = 0; i < points.size(); ++i) {
            // Every strand's last point is black.
            container->pointColors.push_back(
                i % 8 == 7 ? glm::vec3(0.0f) : glm::vec3(0.9f, 0.1f * static_cast<float>(i % 8), 0.1f));
        }
        head.object->setActive(false);
        HairRenderer& hair = head.object->addComponent<HairRenderer>();
        hair.hairContainer = container;
        hair.sphereColliders.emplace({engine::Ref<engine::SphereCollider>(&sphere)});
        // Engages the optional with an empty list: capsules are stated to be none instead of being
        // left unset.
        hair.capsuleColliders.emplace();
        head.object->setActive(true);
        VerletSimulationSettings& motion = *hair.settings->verletSimulationSettings;
        motion.gravity = {0.0f, -9.81f, 0.0f};
        runFrames(12);
        strips.push_back(hair.renderersController.hairMeshBuffer.getData<MeshBufferData>());
        // Destroys the whole hierarchy from its root, and then the ball, so the second pass starts
        // from the same scene and the first hair doesn't run beside it.
        engine::Object::destroyImmediate(head.object->transform().root().gameObject());
        engine::Object::destroyImmediate(ball);
    }
    // The choice is global, so it is dropped again for the tests that follow.
    engine::ComputeDevices::clearChoice();
    bool onGl = false;
    for (const auto& entry : log.entries()) {
        EXPECT_NE(entry.level, engine::LogLevel::Error) << entry.text;
        onGl = onGl || entry.text.starts_with("Compute device: gl");
    }
    // Without this check, a second pass that had quietly stayed on the CPU would compare the CPU
    // with itself and pass.
    EXPECT_TRUE(onGl);
    ASSERT_EQ(strips[0].size(), strips[1].size());
    float worst = 0.0f;
    for (std::size_t i = 0; i < strips[0].size(); ++i) {
        // Positions may differ by rounding between the devices, so the largest distance is judged
        // once after the loop. Colours are not simulated and must match exactly.
        worst = std::max(worst, glm::distance(strips[0][i].vertices, strips[1][i].vertices));
        ASSERT_EQ(strips[0][i].colors, strips[1][i].colors) << i;
    }
    EXPECT_LT(worst, 1e-4f);
    // Vertex 2 is the first vertex of point 1, whose green is 0.1 * 1. Vertex 14 below belongs to
    // point 7, the black end of the first strand.
    EXPECT_FLOAT_EQ(strips[1][2].colors.g, 0.1f) << "the strips take the points' own colours";
    // Black draws as the darkest colour the fur program still takes for an override, not as the coat.
    EXPECT_EQ(strips[1][14].colors, glm::vec4(0.08f, 0.08f, 0.08f, 1.0f));
}

TEST_F(HairRendererTest, GravityBendsFreePointsDownAndKeepsSegmentLengths) {
    engine::GameObject& object = engine::GameObject::create("hairy");
    HairRenderer& hair = addHair(object, strands(3, 8, {1, 0, 0}));
    VerletSimulationSettings& motion = *hair.settings->verletSimulationSettings;
    motion.gravity = {0.0f, -9.81f, 0.0f};
    // With no stiffness nothing pulls the strand back to its sideways rest shape, so only the
    // segment lengths and the fixed root hold it.
    motion.stiffnessRoot = motion.stiffnessTip = 0.0f;
    runSeconds(1.0f);
    const auto later = nodes(hair);
    for (int s = 0; s < 3; ++s) {
        const std::size_t root = static_cast<std::size_t>(s) * 8;
        expectNear(later[root].position, {0.0f, 1.0f, 0.1f * static_cast<float>(s)});
        // The strand is 7 * 0.1 = 0.7 long, so a tip more than 0.4 below the root's height has
        // swung well away from horizontal.
        EXPECT_LT(later[root + 7].position.y, 1.0f - 0.4f) << "strand " << s << " hangs down";
        for (std::size_t i = 1; i < 8; ++i) {
            EXPECT_NEAR(glm::distance(later[root + i].position, later[root + i - 1].position), 0.1f, 1e-3f);
        }
    }
    const std::vector<glm::vec3> strip = stripPoints(hair);
    // The object has no transform of its own, so the strip and the nodes share one space and the
    // drawn point must lie on the simulated one.
    expectNear(strip[7], later[7].position);
}

TEST_F(HairRendererTest, StrandsSteppedSideBySideMatchTheOneStrandSolver) {
    // 20 strands: one full batch and a partial one, each bent its own way.
    std::vector<glm::vec3> positions;
    for (int s = 0; s < 20; ++s) {
        const float turn = 0.3f * static_cast<float>(s);
        for (int i = 0; i < 9; ++i) {
            const float t = 0.08f * static_cast<float>(i);
            positions.push_back({0.1f * s + t * std::cos(turn), 1.0f + t * std::sin(turn), t * t});
        }
    }
    engine::GameObject& object = engine::GameObject::create("hairy");
    HairRenderer& hair = addHair(object, HairContainer::createFromAlembicWithoutSkinning(positions, 9, {}));
    VerletSimulationSettings& motion = *hair.settings->verletSimulationSettings;
    motion.gravity = {0.3f, -9.81f, 0.0f};
    motion.stiffnessRoot = 2.0f;
    motion.stiffnessTip = 0.5f;
    motion.drag = 0.1f;
    motion.constraintIterations = 3;
    // Exactly one frame, because the reference below also solves just once from rest; a second
    // frame would carry velocity that it doesn't have.
    runFrames(1); // initialises the nodes at rest and steps them once

    VerletStrandSolver reference;
    reference.gravity = motion.gravity;
    reference.decay = 1.0f - motion.drag;
    // Read after the frame has run, so the reference steps by the same time as the renderer did.
    reference.deltaTime = engine::Time::smoothDeltaTime();
    reference.iterations = 3;
    // One over the number of iterations. It has to change together with the 3 above and with
    // constraintIterations.
    reference.stepSize = 1.0f / 3.0f;
    reference.stiffnessRoot = motion.stiffnessRoot;
    reference.stiffnessTip = motion.stiffnessTip;
    const auto simulated = nodes(hair);
    for (std::size_t s = 0; s < 20; ++s) {
        SCOPED_TRACE(s);
        std::vector<VerletNode> expected;
        std::vector<VerletRestPosition> rest;
        for (std::size_t i = 0; i < 9; ++i) {
            expected.push_back(VerletNode::atRest(positions[s * 9 + i]));
            // The second value runs from 0 at the root to 1 at the tip: nine points have eight
            // segments, so point 4 gets 0.5.
            rest.push_back({positions[s * 9 + i], static_cast<float>(i) / 8.0f, glm::vec3(0.0f), 0.0f});
        }
        // Moves the nodes in `expected` in place, one strand at a time; `rest` supplies the shape
        // that the stiffness pulls towards.
        reference.solve(expected, rest);
        for (std::size_t i = 0; i < 9; ++i) {
            expectNear(simulated[s * 9 + i].position, expected[i].position, 1e-4f);
        }
    }
}

TEST_F(HairRendererTest, SphereColliderKeepsSimulatedPointsOutside) {
    engine::GameObject& ball = engine::GameObject::create("ball");
    // The strand hangs at x = 0 from height 1 down to 0.1, so its middle starts inside the ball,
    // 0.05 from the centre. The ball spans x from -0.15 to 0.25, which makes negative x the
    // shorter way out.
    ball.transform().setPosition({0.05f, 0.55f, 0.0f});
    auto& sphere = ball.addComponent<engine::SphereCollider>();
    sphere.setRadius(0.2f);
    engine::GameObject& object = engine::GameObject::create("hairy");
    object.setActive(false);
    HairRenderer& hair = object.addComponent<HairRenderer>();
    hair.hairContainer = strands(1, 10, {0, -1, 0});
    hair.sphereColliders.emplace({engine::Ref<engine::SphereCollider>(&sphere)});
    hair.capsuleColliders.emplace();
    object.setActive(true);
    hair.settings->verletSimulationSettings->gravity = {0.0f, -9.81f, 0.0f};
    runSeconds(1.0f);
    const auto simulated = nodes(hair);
    float nearest = 1e9f;
    for (const VerletNode& node : simulated) {
        nearest = std::min(nearest, glm::distance(node.position, ball.transform().position()));
    }
    EXPECT_GT(nearest, 0.2f - 1e-3f);
    // The last point starts below the ball and never inside it, so its shift shows that the strand
    // as a whole hangs on the near side.
    EXPECT_LT(simulated[9].position.x, -0.05f) << "the strand was pushed aside, away from the centre";
}

TEST_F(HairRendererTest, SkinnedPointsDrapeOverTheirSourceMeshInsteadOfFallingThroughIt) {
    // Strands leave the top of the head sideways; gravity pulls them down across the sphere.
    const plumo::test::SkinnedHead head = plumo::test::createSkinnedHead();
    std::vector<glm::vec3> points;
    for (int s = 0; s < 4; ++s) {
        for (int i = 0; i < 12; ++i) {
            points.push_back(
                glm::vec3(0.06f * static_cast<float>(i), 0.5f, 0.05f * static_cast<float>(s - 2)));
        }
    }
    auto container = HairContainer::createFromAlembicAndSkin(points, 12, *head.object);
    ASSERT_NE(container, nullptr);
    // The pass without collisions is the control: it proves that these strands do fall through the
    // head, so the second pass can't succeed merely because gravity was too weak.
    for (const bool collide : {false, true}) {
        SCOPED_TRACE(collide ? "colliding with the head" : "without collisions");
        head.object->setActive(false);
        // The first pass's renderer stays on the head and is only disabled, so that it doesn't
        // simulate beside the new one.
        if (HairRenderer* old = head.object->getComponent<HairRenderer>()) {
            old->setEnabled(false);
        }
        HairRenderer& hair = addHair(*head.object, container);
        VerletSimulationSettings& motion = *hair.settings->verletSimulationSettings;
        motion.gravity = {0.0f, -9.81f, 0.0f};
        motion.stiffnessRoot = motion.stiffnessTip = 0.0f;
        motion.collideWithSourceMesh = collide;
        runSeconds(1.5f);
        float deepest = 1.0f;
        for (const VerletNode& node : nodes(hair)) {
            // The distance from the origin serves as depth, which takes the head to be centred
            // there. The roots start about 0.5 away, so the initial 1.0 is always replaced.
            deepest = std::min(deepest, glm::length(node.position));
        }
        if (collide) {
            EXPECT_GT(deepest, 0.45f) << "no point sinks into the head";
        } else {
            EXPECT_LT(deepest, 0.4f) << "the points fall through the head";
        }
    }
}

TEST_F(HairRendererTest, ANewAssetRebuildsEverythingForIt) {
    engine::GameObject& object = engine::GameObject::create("hairy");
    HairRenderer& hair = addHair(object, strands(10, 4, {0, 1, 0}));
    // With movement off, the strips stay on the asset's own points, which the last position check
    // of the new asset needs.
    hair.settings->verletSimulationSettings->enableMovement = false;
    object.addComponent<FurCreator>().setEnabled(false);
    runFrames(1);
    auto other = strands(5, 6, {1, 0, 0});
    // Only the pointer is swapped; the renderer has to notice by itself on the next frame, by
    // comparing the asset's id with the one it built for.
    hair.hairContainer = other;
    runFrames(1);
    EXPECT_EQ(object.getComponent<FurCreator>(), nullptr)
        << "the authoring component went with the old asset";
    EXPECT_EQ(hair.hairContainerID, other->id);
    // Five strands of six points: 5 * 6 * 2 = 60 vertices, and five segments for each strand in
    // the index count.
    EXPECT_EQ(hair.renderersController.hairMesh->vertexCount(), 60);
    EXPECT_EQ(hair.renderersController.hairMesh->indexCount(), 5 * 5 * 6);
    EXPECT_EQ(hair.strandShapeBuffer.count(), 6u);
    expectNear(stripPoints(hair)[5], {0.5f, 1.0f, 0.0f});

    other->regenerateID(); // the same asset with a new identity rebuilds too
    runFrames(1);
    EXPECT_EQ(hair.hairContainerID, other->id);
}

TEST_F(HairRendererTest, NothingIsBuiltWithoutAnAssetOrForOneItCannotDraw) {
    engine::GameObject& object = engine::GameObject::create("bare");
    HairRenderer& hair = object.addComponent<HairRenderer>();
    // Having no asset is a normal state: nothing is built and no error is logged.
    runFrames(2);
    EXPECT_FALSE(hair.renderersController.isReady());
    EXPECT_FALSE(hair.verletNodesBuffer.isValid());
    for (const auto& entry : log.entries()) {
        EXPECT_NE(entry.level, engine::LogLevel::Error) << entry.text;
    }

    auto single = std::make_shared<HairContainer>();
    // A strand of one point has no segment to draw. The three points make three such strands.
    single->pointsPerStrand = 1;
    single->isSkinned = false;
    single->hairStrandPoints.resize(3);
    auto skinned = strands(2, 3, {0, 1, 0});
    skinned->isSkinned = true; // on an object without a mesh
    for (const auto& container : {single, skinned}) {
        // Emptied for each container, so that the count below belongs to this one alone.
        log.clear();
        hair.hairContainer = container;
        // Three frames, so an error repeated in each frame would count 3 instead of 1.
        runFrames(3);
        EXPECT_FALSE(hair.renderersController.isReady());
        int errors = 0;
        for (const auto& entry : log.entries()) {
            errors += entry.level == engine::LogLevel::Error ? 1 : 0;
        }
        EXPECT_EQ(errors, 1) << "reported once, not every frame";
    }
}

} // namespace
