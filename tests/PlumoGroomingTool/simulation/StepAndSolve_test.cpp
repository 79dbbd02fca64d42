/*
 * Steps small layers of strands through the real kernel and checks the nodes and drawn vertices
 * read back from its buffers. A test changes the settings, calls grow, which builds the simulation
 * and fills its buffers, then calls step, and last takes copies with nodes() and vertices(). step
 * and the read-backs use the simulation that grow creates, so that order has to be kept. The rest
 * array filled by grow is the yardstick for roots, shape and displacement. Node i of strand s sits
 * at s * strandPoints + i.
 */
#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/simulation/ColliderHelper.h"
#include "StrandFixture.h"
#include "engine/core/GameObject.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Texture2D.h"

#include <gtest/gtest.h>

using namespace PlumoGroomingTool;

namespace {

constexpr float EPS = 1e-5f;

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float eps = EPS) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

class StepAndSolveTest : public plumo::test::StrandFixture {
protected:
    /// Every segment of every strand within 1 % of its rest length.
    void expectRestLengths(const std::vector<VerletNode>& all) const {
        for (int s = 0; s < strands; ++s) {
            for (int i = 1; i < strandPoints; ++i) {
                // The slack is 0.01 * 0.03 = 0.0003 per segment; i starts at 1 because the root
                // has no node before it.
                EXPECT_NEAR(glm::distance(node(all, s, i).position, node(all, s, i - 1).position), SEGMENT,
                            0.01f * SEGMENT)
                    << "strand " << s << " segment " << i;
            }
        }
    }
};

TEST_F(StepAndSolveTest, AStrandAtRestWithoutForcesKeepsItsShape) {
    grow({{0, 0, 0}, {0.2f, 0, 0.1f}}, {0, 1, 0}, 5);
    step(60);
    const auto all = nodes();
    for (std::size_t n = 0; n < rest.size(); ++n) {
        SCOPED_TRACE(n);
        // Verlet integration takes a node's speed from the difference of these two positions, so
        // matching both means that it neither moved nor is about to.
        expectNear(all[n].position, rest[n].position);
        expectNear(all[n].previousPosition, rest[n].position);
    }
    EXPECT_EQ(all[0].pinned, 1.0f);
    EXPECT_EQ(all[1].pinned, 0.0f);
    EXPECT_FLOAT_EQ(all[4].strandPosition, 1.0f);
    EXPECT_FLOAT_EQ(all[2].restLength, SEGMENT);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(StepAndSolveTest, GravityMakesLimpTipsHangLowerThanStiffOnes) {
    // Strands standing out sideways; the soaked gravity of the game pulls them down.
    settings->gravity = {0, -5, 0};
    struct Case {
        float root;
        float tip;
    };
    float tipHeight[2];
    const Case cases[] = {{1, 0}, {50, 50}};
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        settings->stiffnessRoot = cases[c].root;
        settings->stiffnessTip = cases[c].tip;
        // Growing again builds a new simulation, so the second case starts from the rest shape and
        // not from the bend left by the first.
        grow({{0, 0, 0}, {0, 0, 0.5f}}, {1, 0, 0}, 5);
        step(100);
        const auto all = nodes();
        expectRestLengths(all);
        for (int s = 0; s < strands; ++s) {
            expectNear(node(all, s, 0).position, rest[static_cast<std::size_t>(s * strandPoints)].position);
            EXPECT_LT(node(all, s, 4).position.y, node(all, s, 0).position.y);
        }
        tipHeight[c] = node(all, 0, 4).position.y;
    }
    // -0.09 asks for three quarters of the full drop of 4 * 0.03, measured from a root at height
    // 0.
    EXPECT_LT(tipHeight[0], -0.09f); // limp: hanging down, the strand is 0.12 long
    EXPECT_GT(tipHeight[1], -0.05f); // stiff: close to its groomed shape
}

TEST_F(StepAndSolveTest, AFixedFirstNodeStaysWithTheRoot) {
    settings->gravity = {0, -5, 0};
    settings->stiffnessRoot = settings->stiffnessTip = 0;
    settings->isFirstNodeFixed = true;
    grow({{0, 0, 0}}, {1, 0, 0}, 5);
    step(20);
    const auto all = nodes();
    expectNear(all[1].position, rest[1].position);
    EXPECT_EQ(all[1].pinned, 1.0f);
    EXPECT_LT(all[2].position.y, -0.005f);
}

TEST_F(StepAndSolveTest, SourceMeshCollisionWithoutAFieldStillSteps) {
    // Collision is asked for though this test sets no distance field; the step must still let the
    // tip fall and log nothing.
    settings->collideWithSourceMesh = true;
    settings->gravity = {0, -5, 0};
    grow({{0, 0, 0}}, {1, 0, 0}, 5);
    step(5);
    EXPECT_LT(nodes()[4].position.y, -0.01f);
    EXPECT_TRUE(log.entries().empty());
}

// A heading in degrees with the unit vector the wind must follow: (sin, 0, cos), so 90 gives +x, 0
// gives +z and -90 gives -x.
struct WindCase {
    float degrees;
    glm::vec3 along;
};

class StepAndSolveWindTest : public StepAndSolveTest, public ::testing::WithParamInterface<WindCase> {};

TEST_P(StepAndSolveWindTest, WindMovesTipsAlongItsHeading) {
    furSettings->windProperties.windStrength = 1.0f;
    furSettings->windProperties.windDirectionDegree = GetParam().degrees;
    // A distortion texture of even grey turns the wind nowhere.
    auto grey = std::make_shared<engine::Texture2D>(2, 2, engine::TextureFormat::RGBAFloat);
    grey->setPixels(std::vector<glm::vec4>(4, glm::vec4(0.5f)));
    furSettings->windProperties.windTex = grey;
    settings->stiffnessRoot = settings->stiffnessTip = 5;
    grow({{0, 0, 0}, {0.3f, 0, 0}, {0, 0, 0.3f}}, {0, 1, 0}, 5);
    runFrames(10);
    step(60);
    const auto all = nodes();
    expectRestLengths(all);
    // Horizontal and at right angles to the wind; for a heading of +x this is x cross y = +z.
    const glm::vec3 across = glm::cross(GetParam().along, glm::vec3(0, 1, 0));
    for (int s = 0; s < strands; ++s) {
        SCOPED_TRACE(s);
        const glm::vec3 moved =
            node(all, s, 4).position - rest[static_cast<std::size_t>(s * strandPoints + 4)].position;
        EXPECT_GT(glm::dot(moved, GetParam().along), 0.005f);
        EXPECT_LT(std::abs(glm::dot(moved, across)), 1e-4f);
    }
}

// Names use the index because a test name may hold only letters, digits and underscores, which
// rules out the minus of -90.
INSTANTIATE_TEST_SUITE_P(Headings, StepAndSolveWindTest,
                         ::testing::Values(WindCase{90, {1, 0, 0}}, WindCase{0, {0, 0, 1}},
                                           WindCase{-90, {-1, 0, 0}}),
                         [](const auto& heading) { return "heading" + std::to_string(heading.index); });

TEST_F(StepAndSolveTest, SphereAndCapsuleCollidersKeepNodesOutsideRadiusPlusMargin) {
    // The strands grow straight through the colliders; the step bends them around.
    engine::GameObject& ball = engine::GameObject::create("ball");
    ball.transform().setPosition({0.01f, 0.07f, 0});
    auto& sphere = ball.addComponent<engine::SphereCollider>();
    sphere.setRadius(0.025f);
    engine::GameObject& rod = engine::GameObject::create("rod");
    rod.transform().setPosition({0.5f, 0.07f, 0.005f});
    auto& capsule = rod.addComponent<engine::CapsuleCollider>();
    capsule.setRadius(0.02f);
    capsule.setHeight(0.3f);
    capsule.setDirection(0);

    grow({{0, 0, 0}, {0.5f, 0, 0}}, {0, 1, 0}, 5);
    const ColliderHelper::SphereColliders spheres{{sphere}};
    const ColliderHelper::CapsuleColliders capsules{{capsule}};
    engine::ComputeBuffer colliderBuffer;
    std::vector<ColliderStruct> records;
    ColliderHelper::setupCollidersBuffer(colliderBuffer, records, spheres, capsules);
    constexpr float margin = 0.005f;
    // grow made the simulation and its shader, so the margin can be set only after that call.
    simulation->compute->setFloat(SDFColliderProperty::COLLISION_MARGIN, margin);
    for (int frame = 0; frame < 30; ++frame) {
        ColliderHelper::setupColliderProperties(colliderBuffer, records, spheres, capsules,
                                                *simulation->compute, simulation->getKernel());
        step(1);
    }

    const auto all = nodes();
    const glm::vec3 sphereCentre{0.01f, 0.07f, 0};
    for (int i = 1; i < strandPoints; ++i) {
        EXPECT_GE(glm::distance(node(all, 0, i).position, sphereCentre), 0.025f + margin - EPS) << i;
        const glm::vec3 p = node(all, 1, i).position;
        EXPECT_GE(glm::length(glm::vec2(p.y - 0.07f, p.z - 0.005f)), 0.02f + margin - EPS) << i;
    }
    EXPECT_GT(std::abs(node(all, 0, 4).position.x), 0.01f); // bent around the ball
    expectNear(node(all, 0, 0).position, rest[0].position);
    colliderBuffer.release();
}

TEST_F(StepAndSolveTest, EachNodesTwoVerticesFaceTheCamera) {
    settings->gravity = {0, -1, 0};
    grow({{0, 0, 0}}, {0, 1, 0}, 5, {1, 0, 0});
    camera = {0, 0.05f, -1};
    // 1 asks for normals turned to the camera and 0 for the source normal given to grow. The
    // second pass goes on from the nodes the first one left.
    for (float percent : {1.0f, 0.0f}) {
        SCOPED_TRACE(percent);
        normalPercent = percent;
        step(5);
        const auto all = nodes();
        const auto drawn = vertices();
        for (int i = 0; i < strandPoints; ++i) {
            SCOPED_TRACE(i);
            // Node i is drawn by vertices 2i and 2i + 1, one half width to each side, so the pair
            // lies 2 * 0.01 = 0.02 apart with the node in its middle.
            const MeshBufferData& left = drawn[static_cast<std::size_t>(2 * i)];
            const MeshBufferData& right = drawn[static_cast<std::size_t>(2 * i + 1)];
            expectNear((left.vertices + right.vertices) * 0.5f, all[static_cast<std::size_t>(i)].position);
            EXPECT_NEAR(glm::distance(left.vertices, right.vertices), 2 * HALF_WIDTH, EPS);
            const glm::vec3 side = glm::normalize(right.vertices - left.vertices);
            // A strip that faces the camera has its width at right angles to both the strand and
            // the line of sight.
            EXPECT_NEAR(glm::dot(side, all[static_cast<std::size_t>(i)].tangent), 0.0f, EPS);
            EXPECT_NEAR(glm::dot(side, camera - all[static_cast<std::size_t>(i)].position), 0.0f, EPS);
            expectNear(glm::vec3(left.tangents), side);
            EXPECT_EQ(left.tangents.w, 1.0f);
            const glm::vec3 expectedNormal = percent == 1.0f ? glm::vec3(0, 0, -1) : glm::vec3(1, 0, 0);
            expectNear(left.normals, expectedNormal, 0.05f);
            expectNear(right.normals, left.normals);
            // Colours and texture coordinates stay as the fur-mesh kernel wrote them.
            EXPECT_EQ(left.colors, glm::vec4(0.5f, 0.25f, 0, 1));
            EXPECT_EQ(right.uv1, glm::vec2(0.5f, 0.25f));
        }
    }
}

TEST_F(StepAndSolveTest, ALayerStepsOnlyItsOwnNodes) {
    // Layer 0: 3 strands of 5 nodes (nodes 0-14); layer 1 follows from node 15. Layer 0's one group of 256
    // threads reaches far past its 3 strands, into layer 1's nodes.
    settings->gravity = {0, -5, 0};
    settings->stiffnessRoot = settings->stiffnessTip = 0;
    // 15 nodes for layer 0 and 20 more give 35 in the buffers. Five nodes take 8 threads per
    // strand, so one group covers 256 / 8 = 32 strands.
    grow({{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}}, {1, 0, 0}, 5, {0, 1, 0}, 20);
    for (std::size_t n = 0; n < 20; ++n) {
        // Layer 1 is four strands of five nodes at height 1; n % 5 restarts x at each root, so
        // they lie on top of each other.
        rest[15 + n] = {{1.0f + SEGMENT * static_cast<float>(n % 5), 1.0f, 0}, 1.0f, {0, 1, 0}, HALF_WIDTH};
    }
    simulation->verletRestPositionsBuffer.setData(rest);
    std::vector<VerletNode> initial;
    for (const VerletRestPosition& node : rest) {
        initial.push_back(VerletNode::atRest(node.position));
    }
    simulation->verletNodesBuffer.setData(initial);
    // The vertices of layer 1 were not rewritten above, so they are compared with this copy and
    // not with the rest positions.
    const auto before = vertices();

    step(10);
    auto all = nodes();
    EXPECT_LT(all[14].position.y, -0.01f);
    const auto drawn = vertices();
    for (std::size_t n = 15; n < rest.size(); ++n) {
        SCOPED_TRACE(n);
        expectNear(all[n].position, rest[n].position, 0.0f);
        expectNear(drawn[2 * n].vertices, before[2 * n].vertices, 0.0f);
    }

    // step passes strands on as the layer's count, so it changes along with the start node 15.
    // Nodes 19 and 34 are the tips of this layer's first and last strand: 15 + 4 and 15 + 3 * 5 +
    // 4.
    strands = 4;
    step(10, 15);
    all = nodes();
    EXPECT_LT(all[19].position.y, 0.99f);
    EXPECT_LT(all[34].position.y, 0.99f);
}

TEST_F(StepAndSolveTest, GuideStrandsCarryTheStrandsThatFollowThem) {
    // Six strands, every fourth a guide: strands 1-3 follow strand 0, strand 5 follows strand 4.
    settings->gravity = {0, -5, 0};
    settings->stiffnessRoot = settings->stiffnessTip = 1;
    settings->guideStride = 4;
    grow({{0, 0, 0}, {0, 0, 0.02f}, {0, 0, 0.04f}, {0, 0, 0.06f}, {0.3f, 0, 0}, {0.3f, 0, 0.02f}}, {1, 0, 0},
         5);
    // The followers start somewhere else; from the first step on they move with their guide.
    auto start = nodes();
    for (std::size_t n = 5; n < start.size(); ++n) {
        // n / 5 is the strand and n % 5 the node in it: n = 7 is node 2 of strand 1 and is lifted,
        // while n = 20, the root of guide 4, stays.
        if (n / 5 % 4 != 0 && n % 5 != 0) {
            start[n].position.y += 0.02f;
        }
    }
    simulation->verletNodesBuffer.setData(start);
    step(3);
    const auto all = nodes();
    const auto drawn = vertices();
    for (int s = 0; s < strands; ++s) {
        const int guide = s / 4 * 4;
        for (int i = 0; i < strandPoints; ++i) {
            SCOPED_TRACE(testing::Message() << "strand " << s << " node " << i);
            const auto n = static_cast<std::size_t>(s * strandPoints + i);
            const auto g = static_cast<std::size_t>(guide * strandPoints + i);
            // A follower takes its guide's displacement from rest, not its position, so the lifted
            // start must leave no trace.
            expectNear(all[n].position - rest[n].position, all[g].position - rest[g].position);
            expectNear((drawn[2 * n].vertices + drawn[2 * n + 1].vertices) * 0.5f, all[n].position);
        }
        // Without this the comparison above would also pass if no strand had moved.
        EXPECT_LT(node(all, s, 4).position.y, -0.005f) << s;
    }
}

} // namespace
