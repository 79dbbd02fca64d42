/*
 * Drives HostedFur the way a host application does: hand over a mesh and an asset from coverMesh,
 * adjust settings, set a camera, call update once per frame, then read the result as arrays or as
 * GL buffers. Results are judged by geometry, such as how far drawn vertices lie from the ball or
 * how far two runs differ, so sizes are mostly given relative to the model. Tests that compare two
 * runs share one asset between them, which leaves the setting under test as the difference. The GL
 * tests hold the buffers against the arrays of the same frame and need a current context; the
 * others run without opening one.
 */
#include "PlumoGroomingTool/HostedFur.h"
#include "PlumoGroomingTool/runtime/CullAndSortController.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurPipeline.h"
#include "PlumoGroomingTool/runtime/HairStrandLayer.h"
#include "engine/core/Log.h"
#include "support/ComputeDevices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <epoxy/gl.h>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <vector>

using namespace PlumoGroomingTool;

namespace {

/// A ball of radius `radius` at `centre` as a host holds it.
struct Ball {
    // Parallel arrays: entry i of the positions, normals and uvs describes the same vertex. The
    // grid gives 13 rings of 25 vertices, 325 in all, and 12 * 24 * 6 = 1728 indices.
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;

    // The normals are the unit directions from the centre, so moving the centre changes the
    // positions and leaves normals, uvs and indices as they were. That is what lets a ball built
    // elsewhere serve as a pose of the first one.
    Ball(float radius, glm::vec3 centre = glm::vec3(0.0f)) {
        constexpr int kRings = 12;
        constexpr int kSegments = 24;
        for (int i = 0; i <= kRings; ++i) {
            const float theta = glm::pi<float>() * static_cast<float>(i) / kRings;
            // Runs up to and including kSegments, so the last column repeats the first one's place
            // with u = 1 instead of 0. Without that seam column the last segment would have to run
            // its u backwards to 0. At the poles all 25 vertices of a ring fall on one point.
            for (int j = 0; j <= kSegments; ++j) {
                const float phi = glm::two_pi<float>() * static_cast<float>(j) / kSegments;
                const glm::vec3 n(std::sin(theta) * std::cos(phi), std::cos(theta),
                                  std::sin(theta) * std::sin(phi));
                positions.push_back(centre + radius * n);
                normals.push_back(n);
                uvs.emplace_back(static_cast<float>(j) / kSegments, static_cast<float>(i) / kRings);
            }
        }
        for (int i = 0; i < kRings; ++i) {
            for (int j = 0; j < kSegments; ++j) {
                // A ring holds kSegments + 1 = 25 vertices, so ring 2, segment 3 starts at 2 * 25
                // + 3 = 53, and b, one ring further down, is 78.
                const auto a = static_cast<std::uint32_t>(i * (kSegments + 1) + j);
                const auto b = a + kSegments + 1;
                // Both triangles wind counter-clockwise seen from outside, in agreement with the
                // normals. In the first and the last ring one of the two has no area, because two
                // of its corners meet at the pole.
                indices.insert(indices.end(), {a, a + 1, b, a + 1, b + 1, b});
            }
        }
    }
    HostMesh mesh() const { return {positions, normals, uvs, indices}; }
};

/// The camera looking at the origin from +z, `distance` away.
HostCamera cameraAt(float distance) {
    // The clip planes scale with the distance so that one helper fits every model size: at 0.04
    // they lie at 0.0004 and 0.4, at 400 at 4 and 4000. The origin stays between them at any
    // positive distance.
    return {.position = {0.0f, 0.0f, distance},
            .forward = {0.0f, 0.0f, -1.0f},
            .nearPlane = distance * 0.01f,
            .farPlane = distance * 10.0f};
}

/// The largest distance of a drawn fur vertex from `centre`.
float furReach(const HostedFur& fur, glm::vec3 centre = glm::vec3(0.0f)) {
    // Goes through the indices rather than the whole vertex array, so vertices that no drawn
    // triangle uses don't count. With no indices the result is 0, which fails the lower bounds the
    // callers set.
    float reach = 0.0f;
    for (const std::uint32_t i : fur.indices()) {
        reach = std::max(reach, glm::length(fur.vertices()[i].vertices - centre));
    }
    return reach;
}

// Dividing the reach by the radius makes one pair of bounds fit three sizes. A strand is 6 % of
// the diagonal 2√3 r long, about 0.21 r, so one standing straight up ends near 1.21, between the
// limits 1.05 and 1.4.
TEST(HostedFur, GrowsFurOfTheSameProportionsOnAModelOfAnyUnits) {
    for (const float radius : {0.01f, 1.0f, 100.0f}) {
        const Ball ball(radius);
        HostedFur fur(ball.mesh(), HostedFur::coverMesh(ball.mesh(), 500));
        fur.setCamera(cameraAt(radius * 4.0f));
        fur.update(1.0f / 60.0f);
        ASSERT_FALSE(fur.indices().empty()) << radius;
        const float reach = furReach(fur) / radius;
        EXPECT_GT(reach, 1.05f) << "the fur stands out of a ball of radius " << radius;
        EXPECT_LT(reach, 1.4f) << "and stays a coat on it, radius " << radius;
    }
}

/// The fur's vertices after `frames` frames at 30 per second, with the default settings of the ball's size
/// and the wind strength times `windFactor`.
std::vector<MeshBufferData> defaultMotion(const Ball& ball, float radius,
                                          const std::shared_ptr<FurContainer>& asset, float windFactor,
                                          int frames) {
    // Each call builds its own fur, so two runs start from the same state and their vertices can
    // be compared index by index, provided the asset is the same.
    HostedFur fur(ball.mesh(), asset);
    // Multiplies instead of assigning, which keeps the default strength chosen for this ball's
    // size: factor 1 leaves it alone and 0 turns the wind off.
    fur.settings().windProperties.windStrength *= windFactor;
    fur.setCamera(cameraAt(radius * 4.0f));
    for (int frame = 0; frame < frames; ++frame) {
        fur.update(1.0f / 30.0f);
    }
    // Copies the vertices out, since the fur they are read from ends with this function.
    return {fur.vertices().begin(), fur.vertices().end()};
}

// The calm run cancels out everything but the wind, such as the strands' own settling. 45 frames
// at 30 per second give the wind 1.5 seconds to act.
TEST(HostedFur, TheDefaultWindMovesFurBySimilarSharesOfItsLengthAtAnyScale) {
    std::vector<float> shares;
    for (const float radius : {0.01f, 1.0f, 100.0f}) {
        const Ball ball(radius);
        const auto asset = HostedFur::coverMesh(ball.mesh(), 300);
        const auto calm = defaultMotion(ball, radius, asset, 0.0f, 45);
        const auto blown = defaultMotion(ball, radius, asset, 1.0f, 45);
        ASSERT_EQ(calm.size(), blown.size());
        // Mean tip displacement over the strand length coverMesh gives (6 % of the diagonal, 2√3 r).
        float moved = 0.0f;
        int tips = 0;
        for (std::size_t i = 0; i < calm.size(); ++i) {
            // Selects vertices near the tip by their second uv coordinate. The count is asserted
            // below because it becomes a divisor.
            if (calm[i].uv2.y > 0.9f) {
                moved += glm::length(blown[i].vertices - calm[i].vertices);
                ++tips;
            }
        }
        ASSERT_GT(tips, 0);
        // Worked for radius 1: the strand length is 0.06 * 3.46 = 0.208, so the bounds 0.05 and 1
        // allow a mean tip displacement between about 0.01 and 0.208.
        const float share = moved / static_cast<float>(tips) / (0.06f * 2.0f * std::sqrt(3.0f) * radius);
        EXPECT_GT(share, 0.05f) << "the default wind visibly moves fur on a ball of radius " << radius;
        EXPECT_LT(share, 1.0f) << "without blowing it away, radius " << radius;
        shares.push_back(share);
    }
    const auto [least, most] = std::minmax_element(shares.begin(), shares.end());
    // Compares the scales with each other, which the fixed bounds can't do: shares of 0.06 and 0.9
    // would both pass those, yet differ by a factor of 15.
    EXPECT_LT(*most, *least * 1.5f) << "the fur sways alike on every scale";
}

TEST(HostedFur, FollowsThePoseAndMovesInTheWind) {
    const Ball ball(0.5f);
    const auto asset = HostedFur::coverMesh(ball.mesh(), 300);
    std::vector<MeshBufferData> calm;
    {
        HostedFur still(ball.mesh(), asset);
        still.settings().windProperties.windStrength = 0.0f;
        still.setCamera(cameraAt(3.0f));
        for (int frame = 0; frame < 30; ++frame) {
            still.update(1.0f / 30.0f);
        }
        // The vertices must be copied before the block ends, because the still fur is destroyed
        // there.
        calm.assign(still.vertices().begin(), still.vertices().end());
    }
    HostedFur fur(ball.mesh(), asset);
    fur.settings().windProperties.windStrength = 2.0f;
    fur.setCamera(cameraAt(3.0f));
    for (int frame = 0; frame < 30; ++frame) {
        fur.update(1.0f / 30.0f);
    }
    ASSERT_EQ(fur.vertices().size(), calm.size());
    float blown = 0.0f;
    for (std::size_t i = 0; i < calm.size(); ++i) {
        // Takes the largest displacement, not the mean, since vertices near the roots hardly move
        // and would dilute it.
        blown = std::max(blown, glm::length(fur.vertices()[i].vertices - calm[i].vertices));
    }
    // Strands are about 0.1 long here: a tip moves by a few percent of that.
    EXPECT_GT(blown, 0.001f) << "the wind bends the strands of a still model";

    // The host moves the mesh 3 units along +x: the fur goes with it.
    const Ball moved3(0.5f, {3.0f, 0.0f, 0.0f});
    // Same vertex count and order as the rest mesh, only shifted; setPose has to accept it before
    // the reach below means anything.
    ASSERT_TRUE(fur.setPose(moved3.positions, moved3.normals));
    fur.setCamera({.position = {3.0f, 0.0f, 3.0f}, .forward = {0.0f, 0.0f, -1.0f}});
    for (int frame = 0; frame < 30; ++frame) {
        fur.update(1.0f / 30.0f);
    }
    // Measured from the new centre. Strands are about 0.1 long, so the coat should end near 0.6,
    // while fur left at the origin would lie some 3 units away and break the upper limit.
    const float reach = furReach(fur, {3.0f, 0.0f, 0.0f});
    EXPECT_GT(reach, 0.5f);
    EXPECT_LT(reach, 0.8f) << "every drawn strand sits on the moved ball";

    // Three positions against the full set of normals: a count that doesn't fit the mesh is
    // refused through the return value.
    EXPECT_FALSE(fur.setPose(std::span(moved3.positions).first(3), moved3.normals))
        << "a pose of another mesh";
}

TEST(HostedFur, BoneMatricesPoseTheMeshLikeItsOwnPositions) {
    // The ball's upper half follows bone 1, the lower half bone 0.
    const Ball ball(0.5f);
    std::vector<glm::uvec4> joints;
    std::vector<glm::vec4> weights;
    for (const glm::vec3& p : ball.positions) {
        // Each vertex hangs on a single bone with weight 1. Only y above zero goes to bone 1; the
        // other three joint slots carry weight 0 and have no effect.
        joints.emplace_back(p.y > 0.0f ? 1u : 0u, 0u, 0u, 0u);
        weights.emplace_back(1.0f, 0.0f, 0.0f, 0.0f);
    }
    HostMesh rest = ball.mesh();
    rest.joints = joints;
    rest.weights = weights;
    HostedFur fur(rest, HostedFur::coverMesh(rest, 300));
    fur.setCamera(cameraAt(3.0f));
    const glm::mat4 lift = glm::translate(glm::mat4(1.0f), {0.0f, 2.0f, 0.0f});
    const glm::mat4 bones[] = {glm::mat4(1.0f), lift};
    ASSERT_TRUE(fur.setBones(bones));
    for (int frame = 0; frame < 5; ++frame) {
        fur.update(1.0f / 30.0f);
    }
    int lifted = 0;
    for (const std::uint32_t i : fur.indices()) {
        // The resting ball with its coat ends near y = 0.6, so a height above 1.9 can only come
        // from the lift of 2. A vertex is counted once for each index that names it, not once
        // overall.
        lifted += fur.vertices()[i].vertices.y > 1.9f ? 1 : 0;
    }
    EXPECT_GT(lifted, 100) << "the strands of the upper half rise with their bone";
    // The joints name bones 0 and 1, so a list of one matrix can't pose this mesh and is refused.
    EXPECT_FALSE(fur.setBones(std::span(bones).first(1))) << "bone 1 is missing";
}

TEST(HostedFur, SphereCollidersPushTheStrandsOut) {
    const Ball ball(0.5f);
    const auto asset = HostedFur::coverMesh(ball.mesh(), 400);
    // A sphere sitting on the top of the ball, in the coat.
    const HostSphere hat{{0.0f, 0.58f, 0.0f}, 0.1f};
    // Runs the same scene with or without the collider and counts the vertices deep inside the
    // sphere. All vertices are counted here, drawn or not.
    const auto inside = [&](bool collide) {
        HostedFur fur(ball.mesh(), asset);
        fur.setCamera(cameraAt(3.0f));
        if (collide) {
            fur.setSphereColliders(std::span(&hat, 1));
        }
        for (int frame = 0; frame < 30; ++frame) {
            fur.update(1.0f / 30.0f);
        }
        int count = 0;
        for (const MeshBufferData& v : fur.vertices()) {
            // Only the inner 80 % counts, a radius of 0.08, so vertices resting on the sphere's
            // surface or slightly within it aren't taken for a miss.
            count += glm::length(v.vertices - hat.center) < hat.radius * 0.8f ? 1 : 0;
        }
        return count;
    };
    const int without = inside(false);
    // Guards the comparison below: with few vertices inside to begin with, a low count would prove
    // nothing. The quarter is an integer division, so 11 vertices would give 2 and allow at most
    // 1.
    ASSERT_GT(without, 10) << "the coat reaches into the sphere";
    EXPECT_LT(inside(true), without / 4);
}

TEST(HostedFur, FurMadeForAnotherModelIsRefused) {
    const Ball ball(0.5f);
    const std::vector<glm::vec3> positions{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    const std::vector<glm::vec3> normals(3, {0.0f, 0.0f, 1.0f});
    const std::vector<std::uint32_t> indices{0, 1, 2};
    // Has to exist before the fur does, so that the message is captured whether it is logged on
    // construction or on update.
    engine::LogCapture log;
    // A triangle of 3 vertices meets an asset grown on the ball's 325. The refusal doesn't throw:
    // the fur can still be given a camera and updated, and its arrays stay empty.
    HostedFur fur({positions, normals, {}, indices}, HostedFur::coverMesh(ball.mesh(), 100));
    fur.setCamera(cameraAt(3.0f));
    fur.update(1.0f / 60.0f);
    EXPECT_TRUE(fur.vertices().empty());
    EXPECT_TRUE(fur.indices().empty());
    EXPECT_TRUE(std::any_of(log.entries().begin(), log.entries().end(), [](const engine::LogEntry& e) {
        return e.level == engine::LogLevel::Error && e.text.starts_with("The fur asset is not drawn: ") &&
               e.text.ends_with("it was made for another model.");
    })) << "the host is told why there is no fur";
}

TEST(HostedFur, TheWholeFurBeyondTheCullingDistanceIsNotDrawn) {
    const Ball ball(0.5f);
    auto asset = HostedFur::coverMesh(ball.mesh(), 100);
    HostedFur fur(ball.mesh(), asset);
    fur.setCamera(cameraAt(3.0f));
    fur.update(1.0f / 60.0f);
    // Shows that the fur is drawn from nearby first, so the empty list after the camera moves away
    // is due to the distance.
    EXPECT_FALSE(fur.indices().empty());
    fur.setCamera(cameraAt(asset->culledDistance * 2.0f + 10.0f));
    fur.update(1.0f / 60.0f);
    EXPECT_TRUE(fur.indices().empty());
}

TEST(HostedFur, LevelsOfDetailSwitchAtTheSameShareOfTheModelsSize) {
    // Camera distances in bounding-box diagonals of the model: the asset's levels start at 5 and 10 of them
    // (10 and 20 on a model of the reference size 2), and the fur is culled beyond 500.
    struct Step {
        float distance;
        std::string_view level;
    };
    // Goes outwards through all levels and then back in, on one fur object, so returning from the
    // culled state is covered as well as entering it.
    const Step steps[] = {{2.5f, "LOD 1"},    {7.5f, "LOD 2"}, {12.5f, "LOD 3"},
                          {750.0f, "Culled"}, {7.5f, "LOD 2"}, {2.5f, "LOD 1"}};
    struct Model {
        float meshUnits; // the mesh's own size: a centimetre model has 0.01
        float placement; // the scale it is placed at
    };
    for (const Model model :
         {Model{1.0f, 1.0f}, Model{0.01f, 1.0f}, Model{1.0f, 0.01f}, Model{100.0f, 1.0f}}) {
        const Ball ball(0.5f * model.meshUnits);
        HostedFur fur(ball.mesh(), HostedFur::coverMesh(ball.mesh(), 100));
        fur.setPlacement(glm::scale(glm::mat4(1.0f), glm::vec3(model.placement)));
        // The ball's diameter equals meshUnits, hence a diagonal of √3 times that, times the
        // placement. For 0.01 mesh units it is 0.0173, and the step at 7.5 puts the camera 0.13
        // away; for 100 it is 173 and 1299.
        const float diagonal = std::sqrt(3.0f) * model.meshUnits * model.placement;
        for (const Step& step : steps) {
            fur.setCamera(cameraAt(step.distance * diagonal));
            fur.update(1.0f / 60.0f);
            ASSERT_NE(fur.pipeline().cullAndSortController, nullptr);
            EXPECT_EQ(fur.pipeline().cullAndSortController->getCurrentLodName(), step.level)
                << "mesh units " << model.meshUnits << ", placed at " << model.placement << ", "
                << step.distance << " diagonals away";
            EXPECT_EQ(fur.indices().empty(), step.level == "Culled");
        }
    }
}

/// A headless GL context and the compute device of the parameter in it.
class HostedFurGlBuffers : public ::testing::TestWithParam<engine::ComputeDeviceChoice> {
protected:
    void SetUp() override {
        std::string why;
        // The context is opened before the device is chosen. Skipping here leaves out the test
        // body, but TearDown still runs, then with an empty surface_.
        surface_ = plumo::test::openComputeContext(why);
        if (!surface_) {
            GTEST_SKIP() << "No GL context: " << why;
        }
        engine::ComputeDevices::choose(GetParam());
        // Stops the test if another device is active than the one asked for; otherwise it could
        // pass without having exercised its parameter.
        ASSERT_EQ(engine::ComputeDevices::activeName(), engine::ComputeDevices::name(GetParam()));
    }
    void TearDown() override {
        // Undoes SetUp in reverse, dropping the device choice while the context still exists, so
        // later tests don't inherit either.
        engine::ComputeDevices::clearChoice();
        surface_.reset();
    }

private:
    std::unique_ptr<engine::HeadlessSurface> surface_;
};

// Reads `count` records from the start of a GL buffer. It needs a current context and a buffer at
// least that large. The copy-read binding point is used because it isn't part of the vertex array
// state, and it is unbound again afterwards.
template <class T>
std::vector<T> glContents(unsigned buffer, std::size_t count) {
    std::vector<T> contents(count);
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(T)), contents.data());
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return contents;
}

// Compares the buffers with the arrays byte for byte over four frames, with and without alpha
// sorting, so data left over from an earlier frame would show up.
TEST_P(HostedFurGlBuffers, HoldWhatTheArraysHoldFrameAfterFrame) {
    const Ball ball(0.5f);
    const auto asset = HostedFur::coverMesh(ball.mesh(), 300);
    for (const bool sorted : {false, true}) {
        HostedFur fur(ball.mesh(), asset);
        fur.settings().isAlphaSortingEnabled = sorted;
        fur.settings().isFrustumCullingEnabled = true;
        fur.settings().windProperties.windStrength = 2.0f; // every frame differs
        fur.setCamera(cameraAt(3.0f));
        HostGlBuffers first;
        for (int frame = 0; frame < 4; ++frame) {
            fur.update(1.0f / 30.0f);
            // Before the arrays: on the GL device the kernels' output goes straight to the host's buffers.
            const HostGlBuffers gl = fur.glBuffers();
            ASSERT_EQ(gl.attributes.size(), 8u);
            const HostGlAttribute* position = gl.find(FurAttribute::Position);
            ASSERT_NE(position, nullptr);
            ASSERT_EQ(gl.indexCount, fur.indices().size()) << "sorted " << sorted << ", frame " << frame;
            ASSERT_GT(gl.indexCount, 0u);

            // The buffer of the position attribute is read as whole MeshBufferData records, since
            // the attributes are interleaved in it.
            const auto vertices = glContents<MeshBufferData>(position->buffer, fur.vertices().size());
            EXPECT_EQ(std::memcmp(vertices.data(), fur.vertices().data(), fur.vertices().size_bytes()), 0)
                << "sorted " << sorted << ", frame " << frame;
            const auto indices = glContents<std::uint32_t>(gl.indexBuffer, gl.indexCount);
            EXPECT_TRUE(std::ranges::equal(indices, fur.indices()))
                << "sorted " << sorted << ", frame " << frame;
            if (frame == 0) {
                first = gl;
            } else {
                // A host may keep the buffer names it got in the first frame, so later frames have
                // to refill those buffers rather than hand out new ones.
                EXPECT_EQ(gl.indexBuffer, first.indexBuffer) << "the same buffers, refilled";
                EXPECT_EQ(position->buffer, first.find(FurAttribute::Position)->buffer);
            }
        }
    }
}

// Takes the expected offsets from the record itself with offsetof, so a field that moves in
// MeshBufferData must move in the reported layout too. The stride is the size of the whole record.
TEST_P(HostedFurGlBuffers, NameEveryAttributeWhereItsRecordFieldIs) {
    const Ball ball(0.5f);
    HostedFur fur(ball.mesh(), HostedFur::coverMesh(ball.mesh(), 50));
    fur.setCamera(cameraAt(3.0f));
    fur.update(1.0f / 30.0f);
    const HostGlBuffers gl = fur.glBuffers();
    struct Field {
        FurAttribute attribute;
        std::size_t offset;
        int components;
    };
    const Field fields[] = {
        {FurAttribute::Position, offsetof(MeshBufferData, vertices), 3},
        {FurAttribute::Normal, offsetof(MeshBufferData, normals), 3},
        {FurAttribute::Tangent, offsetof(MeshBufferData, tangents), 4},
        {FurAttribute::Color, offsetof(MeshBufferData, colors), 4},
        {FurAttribute::StrandUV, offsetof(MeshBufferData, uv1), 2},
        {FurAttribute::CardUV, offsetof(MeshBufferData, uv2), 2},
        {FurAttribute::RootUV, offsetof(MeshBufferData, uv3), 2},
        {FurAttribute::Motion, offsetof(MeshBufferData, uv4), 2},
    };
    for (const Field& field : fields) {
        const HostGlAttribute* a = gl.find(field.attribute);
        ASSERT_NE(a, nullptr) << static_cast<int>(field.attribute);
        EXPECT_NE(a->buffer, 0u);
        EXPECT_EQ(a->stride, sizeof(MeshBufferData));
        EXPECT_EQ(a->offset, field.offset) << static_cast<int>(field.attribute);
        EXPECT_EQ(a->components, field.components) << static_cast<int>(field.attribute);
    }
}

PLUMO_ON_EACH_DEVICE(HostedFurGlBuffers);

// Uses no fixture, so no surface is opened for it. The log capture starts after update, which
// leaves the error from glBuffers as the message under test.
TEST(HostedFur, GlBuffersNeedACurrentContext) {
    const Ball ball(0.5f);
    HostedFur fur(ball.mesh(), HostedFur::coverMesh(ball.mesh(), 50));
    fur.setCamera(cameraAt(3.0f));
    fur.update(1.0f / 30.0f);
    engine::LogCapture log;
    const HostGlBuffers gl = fur.glBuffers();
    EXPECT_TRUE(gl.attributes.empty());
    EXPECT_EQ(gl.indexCount, 0u);
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "HostedFur::glBuffers: no GL context is current."));
    EXPECT_FALSE(fur.indices().empty()) << "the arrays are still there";
}

} // namespace
