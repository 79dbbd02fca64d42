/*
 * Checks how a HairContainer is built from imported curves and what it hands on to the compute
 * shaders. The import tests pass points through the skinned or the unskinned factory and compare
 * the resulting strand points with values worked out by hand, while malformed curves must give a
 * null container and one logged error. The other tests cover the float record of a strand point,
 * the buffer of shape curve samples and the rounding of group counts. Tests that need an engine
 * world run in a fixture that registers the compute shaders before the test body starts.
 */
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/hair/HairContainer.h"
#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "support/GlmExpect.h"
#include "support/TestWorld.h"

#include <cstring>
#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>
#include <limits>

using namespace PlumoGroomingTool;

namespace {

using plumo::test::expectNear;

// Overload for uvs beside the one brought in by the using-declaration above. The tolerance is
// absolute, 1e-5 for each component.
void expectNear(const glm::vec2& actual, const glm::vec2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
}

// The constructor runs anew for each test, so the shaders are registered before any container is
// made.
class HairContainerTest : public plumo::test::TestWorld {
protected:
    HairContainerTest() { registerComputeShaders(); }
};

// The record is read as twelve consecutive floats, so this fixes the order of the fields as well
// as their values. The vertex indices 3, 4, 5 are stored as floats too, and come back exactly
// because small whole numbers have an exact float form.
TEST(HairStrandPointTest, RecordCopiesEveryFieldOneToOne) {
    const HairStrandPoint point{{0.5f, 0.25f, 0.25f}, {3, 4, 5}, {0.1f, -0.2f, 0.3f}, 0.7f, {0.125f, 0.875f}};
    const HairStrandPointStruct record = point.convertToStruct();
    float floats[12];
    // Copies sizeof record bytes into 48 bytes of floats. A field added to the record would run
    // past the array, so the array has to grow with it.
    std::memcpy(floats, &record, sizeof record);
    const float expected[12] = {0.5f, 0.25f, 0.25f, 3, 4, 5, 0.1f, -0.2f, 0.3f, 0.7f, 0.125f, 0.875f};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(floats[i], expected[i]) << "float " << i;
    }
    EXPECT_EQ(HairStrandPoint::convertToSObject(record), point);
}

TEST_F(HairContainerTest, ShapeBufferSamplesTheCurveFromRootToTipIncludingBothEnds) {
    HairContainer container;
    container.pointsPerStrand = 5;
    engine::ComputeBuffer buffer = container.createShapeBuffer({});
    ASSERT_EQ(buffer.count(), 5u);
    EXPECT_EQ(buffer.stride(), 4u);
    const auto samples = buffer.getData<float>();
    for (int i = 0; i < 5; ++i) {
        // Five points leave four intervals, so sample i is taken at i / 4: 0, 0.25, 0.5, 0.75 and
        // 1. Dividing by the point count instead would stop at 0.8 and miss the tip.
        EXPECT_FLOAT_EQ(samples[static_cast<std::size_t>(i)], container.shapeCurve.evaluate(i * 0.25f)) << i;
    }
    EXPECT_FLOAT_EQ(samples.front(), 1.0f);
    EXPECT_FLOAT_EQ(samples.back(), 0.0f);

    // Refilling after a curve change keeps the buffer.
    container.shapeCurve = engine::AnimationCurve::constant(0.0f, 1.0f, 0.5f);
    // Passing the existing buffer in must return the same one with new contents, so shaders it is
    // already bound to need no new binding.
    const engine::ComputeBuffer refilled = container.createShapeBuffer(buffer);
    EXPECT_EQ(refilled, buffer);
    EXPECT_FLOAT_EQ(refilled.getData<float>()[3], 0.5f);

    container.pointsPerStrand = 1; // one point: sampled at the root, not at 0 / 0
    EXPECT_FLOAT_EQ(container.createShapeBuffer({}).getData<float>()[0], 0.5f);
    buffer.release();
}

TEST_F(HairContainerTest, UnskinnedImportGivesEveryPointWithAUvEntryItsUv) {
    const std::vector<glm::vec3> positions{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    const std::vector<glm::vec2> uvs{{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    const auto container = HairContainer::createFromAlembicWithoutSkinning(positions, 2, uvs);
    ASSERT_NE(container, nullptr);
    EXPECT_FALSE(container->isSkinned);
    EXPECT_EQ(container->pointsPerStrand, 2);
    ASSERT_EQ(container->hairStrandPoints.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        const HairStrandPoint& point = container->hairStrandPoints[i];
        // Without skinning there is no triangle to refer to, so the barycentric field carries the
        // point's position itself, and the indices, rotation and root distance stay zero.
        expectNear(point.barycentricCoordinate, positions[i]);
        expectNear(point.triangleIndices, glm::vec3(0.0f));
        expectNear(point.rotationDiffFromNormal, glm::vec3(0.0f));
        EXPECT_EQ(point.distanceToRoot, 0.0f);
        expectNear(point.uv, uvs[i]); // the last point's too
    }
    // Two uvs for four points are accepted: points 0 and 1 take theirs, and point 2 falls back to
    // (0, 0) instead of reading past the end.
    const auto fewer = HairContainer::createFromAlembicWithoutSkinning(positions, 2, std::span(uvs).first(2));
    ASSERT_NE(fewer, nullptr);
    expectNear(fewer->hairStrandPoints[0].uv, uvs[0]);
    expectNear(fewer->hairStrandPoints[1].uv, uvs[1]);
    expectNear(fewer->hairStrandPoints[2].uv, glm::vec2(0.0f));
}

TEST_F(HairContainerTest, SkinnedImportBindsEachStrandToTheNearestTriangle) {
    // Triangle 0 lies in the y = 0 plane, normal up, its first edge along z (the mesh's tangents, along x,
    // play no part); triangle 1 is far away. The target stands at x = 2, so the curves (world space) are
    // shifted with it.
    auto mesh = std::make_shared<engine::Mesh>("triangles");
    mesh->setVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {5, 5, 5}, {5, 6, 5}, {6, 5, 5}});
    mesh->setNormals(std::vector<glm::vec3>(6, {0, 1, 0}));
    mesh->setTangents(std::vector<glm::vec4>(6, {1, 0, 0, 1}));
    mesh->setUVs(0, {{0, 0}, {0, 1}, {1, 0}, {0, 0}, {0, 0}, {0, 0}});
    // The triangle near the curves, vertices 0, 1, 2, is second in the index list, so a search
    // that simply kept the first triangle would fail here.
    mesh->setTriangles(std::vector<int>{3, 4, 5, 0, 1, 2});
    engine::GameObject& target = engine::GameObject::create("target");
    target.transform().setPosition({2, 0, 0});
    target.addComponent<engine::MeshFilter>().setSharedMesh(mesh);
    target.addComponent<engine::MeshRenderer>();

    const glm::vec3 shift(2, 0, 0);
    const glm::vec3 surface(0.25f, 0.0f, 0.25f); // nearest surface point to the root
    // The points are given as offsets from the surface point, and the root itself floats 0.3 above
    // the mesh. All three belong to one strand and so share the triangle found for the root.
    const std::vector<glm::vec3> curve{shift + surface + glm::vec3(0, 0.3f, 0),
                                       shift + surface + glm::vec3(0.3f, 0.3f, 0),
                                       shift + surface + glm::vec3(-0.5f, 0, 0)};
    const auto container = HairContainer::createFromAlembicAndSkin(curve, 3, target);
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->isSkinned);
    EXPECT_EQ(container->pointsPerStrand, 3);
    EXPECT_FLOAT_EQ(container->objectScaleAtSkinning, 1.0f);
    ASSERT_EQ(container->hairStrandPoints.size(), 3u);

    // surface = 0.5 a + 0.25 b + 0.25 c; frame: tangent +z (the edge a → b), normal +y, their cross product
    // −x. Point 1 leans 45° from the normal toward world +x, in frame coordinates (0, ½√2, −½√2): a turn of
    // π/4 about frame −x. Point 2 lies along world −x, frame (0, 0, 1): a quarter turn about frame +x.
    const glm::vec3 rotations[3] = {
        {0, 0, 0}, {-glm::quarter_pi<float>(), 0, 0}, {glm::half_pi<float>(), 0, 0}};
    // Distances run from the surface point, not from the first curve point, so the root has 0.3
    // and not 0. Point 1 is offset by (0.3, 0.3, 0), which gives √(0.09 + 0.09) = √0.18.
    const float distances[3] = {0.3f, std::sqrt(0.18f), 0.5f};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const HairStrandPoint& point = container->hairStrandPoints[i];
        expectNear(point.barycentricCoordinate, {0.5f, 0.25f, 0.25f});
        expectNear(point.triangleIndices, {0, 1, 2});
        expectNear(point.rotationDiffFromNormal, rotations[i]);
        EXPECT_NEAR(point.distanceToRoot, distances[i], 1e-5f);
        // The uv is weighted like the position: 0.5 · (0, 0) + 0.25 · (0, 1) + 0.25 · (1, 0) =
        // (0.25, 0.25).
        expectNear(point.uv, {0.25f, 0.25f});
    }
}

TEST_F(HairContainerTest, MalformedCurvesAreRefusedWithAnError) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<glm::vec3> points;
        int perStrand;
    } cases[] = {
        {"one point per strand", {{0, 0, 0}, {0, 1, 0}}, 1},
        {"zero points per strand", {{0, 0, 0}, {0, 1, 0}}, 0},
        {"not whole strands", {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}, 2},
        {"no points", {}, 2},
        {"non-finite point", {{0, 0, 0}, {nan, 1, 0}}, 2},
        {"too many points per strand", std::vector<glm::vec3>(257), 257},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the single entry expected below can only come from this
        // case's import.
        log.clear();
        EXPECT_EQ(HairContainer::createFromAlembicWithoutSkinning(c.points, c.perStrand, {}), nullptr);
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_NE(log.entries()[0].text.find("Plumo error: Could not import the curves: "),
                  std::string::npos);
    }
}

// Zero items need no group, an exact multiple gets no spare one, and a single item over, 17 for
// groups of 16, adds a group.
TEST(HairContainerGroupsTest, NumGroupsRoundsUp) {
    EXPECT_EQ(HairContainer::numGroups(0, 16), 0);
    EXPECT_EQ(HairContainer::numGroups(16, 16), 1);
    EXPECT_EQ(HairContainer::numGroups(17, 16), 2);
}

} // namespace
