/*
 * Compares the vertices, clump points, card bounds and simulation nodes that the fur produces with
 * positions worked out by hand. A test puts strands into a layer, attaches the fur to a quad, runs
 * frames and reads the buffers back. The hand calculation uses a strand frame in which x is the
 * surface tangent, y the normal and z the card's width direction. Vertices lie strand by strand
 * and row by row, two to a row, and the index arithmetic throughout relies on that order. Movement
 * has to be switched off before the first frame wherever the plain rest shape is wanted.
 */
#include "FurRendererScene.h"
#include "PlumoGroomingTool/Shader/CardBound.h"
#include "PlumoGroomingTool/runtime/Extensions.h"
#include "PlumoGroomingTool/simulation/VerletNode.h"
#include "PlumoGroomingTool/simulation/VerletRestPosition.h"
#include "PlumoGroomingTool/simulation/VerletSimulation.h"
#include "engine/core/Transform.h"
#include "engine/math/MathUtils.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtx/transform.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace PlumoGroomingTool;

namespace {

constexpr float kCardHeight = 0.12f;
constexpr float kHalfCardWidth = 0.095f;
constexpr int kCardVertices = 10; // the default card: 2 columns, 5 rows
const glm::vec3 kNormal{0.0f, 0.0f, -1.0f};
const glm::vec3 kTangent{1.0f, 0.0f, 0.0f};
const glm::vec3 kAcross{0.0f, 1.0f, 0.0f}; // tangent × normal: the card's width direction on the quad

// The tolerance applies to each component, not to the distance. A NaN component fails the match,
// since comparisons with NaN are false.
MATCHER_P2(Near, expected, tolerance, "") {
    return glm::all(glm::lessThanEqual(glm::abs(arg - expected), glm::vec3(tolerance)));
}

/// The real strand and clump kernels on still fur (movement off): the rest shape as the kernels build it.
class FurRendererStrandsTest : public plumo::test::FurRendererScene {
protected:
    // The fur is only updated for a camera, so without one no vertices would be written.
    FurRendererStrandsTest() { addCamera(); }

    /// A groomed `strand()` whose orientation is `orientation` (the identity: along the normal).
    static HairStrand groomed(const glm::mat4& orientation = glm::mat4(1.0f)) {
        HairStrand groomedStrand = strand();
        groomedStrand.rootAndOrientationMatrix = orientation;
        // With no bend the strand is straight, so a test that sets only an orientation or a twist
        // sees the effect of that alone.
        groomedStrand.bend = glm::vec4(0.0f);
        return groomedStrand;
    }

    /// Renders one frame of `strands` in one layer on `source` and returns the fur vertices.
    std::vector<MeshBufferData> renderStrands(const std::vector<HairStrand>& strands,
                                              engine::GameObject* source = nullptr) {
        // The layer is made empty and then given the test's own strands before the renderer
        // exists, so the buffers are built for the right count.
        auto container = fur({0});
        container->layerStrandsList[0]->layerHairStrands = strands;
        return render(container, source);
    }
    std::vector<MeshBufferData> render(std::shared_ptr<FurContainer> container,
                                       engine::GameObject* source = nullptr) {
        engine::GameObject& object = source != nullptr ? *source : addSource(quad());
        FurRenderer& renderer = addFur(object, std::move(container));
        // This must come before the first frame; otherwise the simulation, not the strand kernel,
        // would decide where the vertices end up.
        renderer.furRendererSettings->verletSimulationSettings->enableMovement = false;
        runFrames(1);
        renderer_ = &renderer;
        return furVertices(renderer);
    }
    /// The centre of card row `row` of strand `strand`.
    static glm::vec3 rowCentre(const std::vector<MeshBufferData>& vertices, int strand, int row) {
        // Strand 1, row 4 starts at 1 × 10 + 4 × 2 = 18, so the centre is the middle of vertices
        // 18 and 19.
        const auto first = static_cast<std::size_t>(strand * kCardVertices + row * 2);
        return (vertices[first].vertices + vertices[first + 1].vertices) * 0.5f;
    }

    // Does not own the renderer: it is valid only while the object used in the last render() call
    // lives.
    FurRenderer* renderer_ = nullptr;
    const glm::vec3 root_{-1.0f / 6.0f, 1.0f / 6.0f, 0.0f}; // centre of triangle (0, 1, 2) of the quad
};

TEST_F(FurRendererStrandsTest, AStrandAtRestStandsAlongItsSurfaceNormalAtItsScaledLength) {
    struct Case {
        glm::vec3 strandScale;
        glm::vec3 objectScale;
        glm::vec3 objectEuler;
        glm::vec3 objectPosition;
    };
    // In turn: nothing scaled, the strand scaled, the object moved, turned and scaled evenly, and
    // the object turned and scaled unevenly.
    const Case cases[] = {
        {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{1.0f, 2.5f, 0.5f}, {1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
        {{1.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 2.0f}, {0.0f, 30.0f, 0.0f}, {0.2f, -0.1f, 0.3f}},
        {{1.0f, 1.0f, 1.0f}, {0.5f, 1.0f, 1.2f}, {20.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        engine::GameObject& source = addSource(quad());
        engine::Transform& transform = source.transform();
        transform.setPosition(c.objectPosition);
        transform.setRotation(engine::quatFromEuler(c.objectEuler.x, c.objectEuler.y, c.objectEuler.z));
        transform.setLocalScale(c.objectScale);
        HairStrand scaled = strand(); // never groomed: along the normal
        scaled.scaleMatrix = c.strandScale;
        const auto vertices = renderStrands({scaled}, &source);

        // The root goes through the full transform, uneven scale included, because it must stay on
        // the surface. The directions must keep unit length, as the strand's size is applied
        // separately below.
        const glm::vec3 root = transform.transformPoint(root_);
        const glm::vec3 normal = transform.transformDirection(kNormal);
        const glm::vec3 across = transform.transformDirection(kAcross);
        // An uneven object scale is reduced to one number for the whole strand. For (0.5, 1, 1.2)
        // it is 0.5, so the last case has a length of 0.12 × 0.5 = 0.06 instead of a skewed card.
        const float scale = Extensions::getValueFurthestFromOne(transform.lossyScale());
        const float length = kCardHeight * c.strandScale.y * scale;
        for (int row = 0; row <= 4; ++row) {
            // The five rows split the length into quarters. In the second case the strand is 0.12
            // × 2.5 = 0.3 long, so row 1 lies 0.075 above the surface.
            EXPECT_THAT(rowCentre(vertices, 0, row), Near(root + normal * (length * row / 4.0f), 1e-5f))
                << "row " << row << ", strand scale y " << c.strandScale.y << ", object scale x "
                << c.objectScale.x;
        }
        // The root row is the card's full width, across the surface.
        const glm::vec3 halfWidth = (vertices[1].vertices - vertices[0].vertices) * 0.5f;
        // The card's width follows the z component of the strand's scale, as its length follows y.
        // In the second case the half width is 0.095 × 0.5 = 0.0475.
        EXPECT_THAT(halfWidth, Near(across * (kHalfCardWidth * c.strandScale.z * scale), 1e-5f));
        // Removes this case's fur so that the next one is alone in the scene.
        engine::Object::destroyImmediate(source);
    }
}

TEST_F(FurRendererStrandsTest, AnErasedStrandCollapsesOntoItsRoot) {
    HairStrand erased = strand();
    // Only x is zero. With y and z at 1 the card would still have its full length and width, so
    // the collapse has to come from x alone.
    erased.scaleMatrix = {0.0f, 1.0f, 1.0f};
    const auto vertices = renderStrands({strand(), erased});
    for (int k = 0; k < kCardVertices; ++k) {
        EXPECT_THAT(vertices[static_cast<std::size_t>(kCardVertices + k)].vertices, Near(root_, 1e-6f)) << k;
    }
    // Vertex 9 is at the tip of the intact first strand, 0.12 from the root. This shows that
    // erasing one strand leaves its neighbour alone.
    EXPECT_GT(glm::distance(vertices[9].vertices, root_), 0.1f);
}

TEST_F(FurRendererStrandsTest, GroomedOrientationTurnsTheStrandInsideTheSurfaceFrame) {
    // A quarter turn about the card's width axis tips the strand from the normal onto the surface tangent's
    // negative side; the translation moves the root along the tangent.
    glm::mat4 orientation = glm::rotate(glm::half_pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f));
    // The fourth column of a glm matrix is its translation. The rotation leaves it at the origin,
    // so setting it afterwards moves the root without changing the turn.
    orientation[3] = glm::vec4(0.1f, 0.0f, 0.0f, 1.0f);
    const auto vertices = renderStrands({groomed(orientation)});
    const glm::vec3 root = root_ + kTangent * 0.1f;
    EXPECT_THAT(rowCentre(vertices, 0, 0), Near(root, 1e-5f));
    // A positive quarter turn about z takes y to -x, so the tip lies 0.12 along the negative
    // tangent from the moved root.
    EXPECT_THAT(rowCentre(vertices, 0, 4), Near(root - kTangent * kCardHeight, 1e-5f));
}

TEST_F(FurRendererStrandsTest, BendCurlsTheStrandAlongAnArcAndTwistTurnsItsCard) {
    HairStrand bent = groomed();
    // The first three components give the direction of the bend and w the total angle in radians.
    bent.bend = {1.0f, 0.0f, 0.0f, glm::half_pi<float>()}; // toward strand-space x: the surface tangent
    HairStrand twisted = groomed();
    twisted.twist = {glm::half_pi<float>(), 0.0f, 0.0f, 0.0f};
    const auto vertices = renderStrands({bent, twisted});

    // A quarter circle of the strand's length: radius 2L / π, ending along the tangent.
    const float radius = kCardHeight / glm::half_pi<float>();
    // The arc keeps the strand's length, so the radius is 0.12 / (π/2) ≈ 0.0764. After a quarter
    // circle the tip is one radius out along the normal and one along the tangent.
    EXPECT_THAT(rowCentre(vertices, 0, 4), Near(root_ + (kNormal + kTangent) * radius, 1e-5f));
    const float halfTurn = glm::quarter_pi<float>();
    // Row 2 is halfway along the arc and has turned 45°: about 0.054 along the normal and 0.022
    // along the tangent.
    EXPECT_THAT(rowCentre(vertices, 0, 2),
                Near(root_ + (kNormal * std::sin(halfTurn) + kTangent * (1.0f - std::cos(halfTurn))) * radius,
                     1e-5f));

    // The twisted card starts across the surface and turns about the strand toward the tip (where the
    // default card has no width left).
    const auto across = [&](int row) {
        const auto first = static_cast<std::size_t>(kCardVertices + row * 2);
        return glm::normalize(vertices[first + 1].vertices - vertices[first].vertices);
    };
    EXPECT_THAT(across(0), Near(kAcross, 1e-5f));
    // The twist grows evenly with height, so row 3 has 67.5° of the 90°. Row 4 cannot be measured,
    // because normalizing its zero width would divide by zero.
    const float turn = glm::half_pi<float>() * 0.75f;
    EXPECT_THAT(across(3), Near(kAcross * std::cos(turn) + kTangent * std::sin(turn), 1e-5f));
    // Twisting turns the card about its centre line, which itself stays straight.
    EXPECT_THAT(rowCentre(vertices, 1, 4), Near(root_ + kNormal * kCardHeight, 1e-5f));
}

TEST_F(FurRendererStrandsTest, NormalsBlendFromTheSurfaceTowardTheCard) {
    for (const float percent : {0.0f, 0.5f, 1.0f}) {
        auto container = fur({0});
        container->layerStrandsList[0]->layerHairStrands = std::vector<HairStrand>{groomed()};
        engine::GameObject& source = addSource(quad());
        FurRenderer& renderer = addFur(source, container);
        renderer.furRendererSettings->verletSimulationSettings->enableMovement = false;
        renderer.furRendererSettings->sourceMeshNormalToStrandNormalPercent = percent;
        runFrames(1);
        for (const MeshBufferData& vertex : furVertices(renderer)) {
            // The card's own normal is perpendicular to the strand and to the card's width.
            EXPECT_NEAR(glm::length(vertex.normals), 1.0f, 1e-5f);
            // The blend turns the normal in the plane of the surface normal and the tangent, so it
            // never leans toward the card's width.
            EXPECT_NEAR(glm::dot(vertex.normals, kAcross), 0.0f, 1e-5f);
            // The share is applied to the angle: 0 gives a cosine of 1, 0.5 gives 45° and about
            // 0.707, and 1 gives 90° and 0.
            EXPECT_NEAR(glm::dot(vertex.normals, kNormal), std::cos(percent * glm::half_pi<float>()), 1e-5f);
            // At 0 the normal runs along the strand itself, and a bitangent perpendicular to it
            // cannot point toward the tip. At 0.5 the product can reach about 0.707, hence the
            // limit of 0.5.
            if (percent > 0.0f) { // the tangent frame's bitangent runs from root to tip
                const glm::vec3 bitangent =
                    glm::cross(vertex.normals, glm::vec3(vertex.tangents)) * vertex.tangents.w;
                EXPECT_GT(glm::dot(bitangent, kNormal), 0.5f);
            }
        }
        engine::Object::destroyImmediate(source);
    }
}

TEST_F(FurRendererStrandsTest, VerticesCarryTheAtlasQuadrantRootCoordinateColourAndWind) {
    HairStrand painted = strand();
    painted.uvOffset = {0.5f, 0.0f};
    painted.uv = {0.3f, 0.7f};
    painted.overrideColor = {0.1f, 0.2f, 0.3f, 0.4f};
    painted.windContribution = 0.6f;
    const auto vertices = renderStrands({painted});
    // Fur vertices keep the order of the card mesh, so vertex k of the single strand is compared
    // with vertex k of the card.
    const engine::Mesh& card = *renderer_->furContainer->layerStrandsList[0]->CardMesh();
    for (std::size_t k = 0; k < kCardVertices; ++k) {
        const MeshBufferData& vertex = vertices[k];
        const glm::vec2 cardUv = card.uv(0)[k];
        // The offset is added to the card's own coordinate: a card u of 0.25 would become 0.75,
        // while v is unchanged.
        EXPECT_EQ(vertex.uv1, cardUv + painted.uvOffset) << k;
        EXPECT_EQ(vertex.uv2, card.uv(1)[k]) << k;
        // This coordinate belongs to the strand's root, so all ten vertices hold the same value.
        EXPECT_EQ(vertex.uv3, painted.uv) << k;
        EXPECT_EQ(vertex.colors, painted.overrideColor) << k;
        // The strand's wind share and the card's red channel are stored side by side, not
        // multiplied.
        EXPECT_EQ(vertex.uv4, glm::vec2(0.6f, card.colors()[k].r)) << k;
    }
}

/// A fur with two strands at either end of the quad that follow the clump guide at its middle.
class FurRendererClumpsTest : public FurRendererStrandsTest {
protected:
    // The barycentric weights must add up to 1 to give a point of the triangle. A clump of -1
    // means that the strand follows no guide, whatever its mask says.
    static HairStrand rootedAt(glm::vec3 barycentric, int clump, float mask) {
        HairStrand rooted = strand();
        rooted.triangles = {0.0f, 2.0f, 3.0f};
        rooted.barycentricCoordinates = barycentric;
        rooted.clumpIndices = clump;
        rooted.clumpMask = mask;
        return rooted;
    }
    /// Triangle (0, 2, 3) of the quad: (−½, −½), (½, ½), (½, −½).
    static glm::vec3 pointAt(glm::vec3 b) {
        return b.x * glm::vec3(-0.5f, -0.5f, 0.0f) + b.y * glm::vec3(0.5f, 0.5f, 0.0f) +
               b.z * glm::vec3(0.5f, -0.5f, 0.0f);
    }
    static std::shared_ptr<ClumpModifierLayer> level(std::vector<HairStrand> guides) {
        auto clumps = std::make_shared<ClumpModifierLayer>();
        clumps->clumps = std::move(guides);
        // A flat curve of 1 leaves the strand's mask and the height along the strand as the only
        // factors in the pull, which keeps the expected values simple.
        clumps->attractionCurve = engine::AnimationCurve::constant(0.0f, 1.0f, 1.0f);
        return clumps;
    }

    // On the quad these weights give (0.1, -0.2) for the guide, (-0.3, -0.4) for the first strand
    // and (0.4, -0.4) for the second.
    const glm::vec3 guide_{0.4f, 0.3f, 0.3f};
    const glm::vec3 first_{0.8f, 0.1f, 0.1f};
    const glm::vec3 second_{0.1f, 0.1f, 0.8f};
};

TEST_F(FurRendererClumpsTest, StrandsArePulledTowardTheirGuideMoreTowardTheTip) {
    auto container = fur({0});
    HairStrandLayer& layer = *container->layerStrandsList[0];
    // One strand follows guide 0 fully and one by half. The third has a full mask but no guide,
    // and so must not move.
    layer.layerHairStrands = std::vector<HairStrand>{rootedAt(first_, 0, 1.0f), rootedAt(second_, 0, 0.5f),
                                                     rootedAt(first_, -1, 1.0f)};
    layer.clumpsModifiers.push_back(level({rootedAt(guide_, -1, 0.0f)}));
    const auto vertices = render(container);

    const glm::vec3 guideRoot = pointAt(guide_);
    const auto points = layer.clumpsModifiers[0]->clumpsPositionBuffer.getData<glm::vec4>();
    // A guide has one point for each card row. Stopping here on a wrong size keeps the indexing
    // below within the buffer.
    ASSERT_EQ(points.size(), 5u);
    for (int row = 0; row <= 4; ++row) {
        const glm::vec4& point = points[static_cast<std::size_t>(row)];
        EXPECT_THAT(glm::vec3(point), Near(guideRoot + kNormal * (kCardHeight * row / 4.0f), 1e-5f)) << row;
        EXPECT_EQ(point.w, 1.0f);
    }
    const auto expected = [&](glm::vec3 root, int row, float mask) {
        const float t = row / 4.0f;
        const glm::vec3 own = pointAt(root) + kNormal * (kCardHeight * t);
        // The pull is the mask times the height: for a mask of 0.5 it is 0 at the root, 0.25 at
        // row 2 and 0.5 at the tip.
        return glm::mix(own, glm::vec3(points[static_cast<std::size_t>(row)]), mask * t);
    };
    for (int row = 0; row <= 4; ++row) {
        EXPECT_THAT(rowCentre(vertices, 0, row), Near(expected(first_, row, 1.0f), 1e-5f)) << row;
        EXPECT_THAT(rowCentre(vertices, 1, row), Near(expected(second_, row, 0.5f), 1e-5f)) << row;
        // The mask of 0 stands for the missing guide; the strand's own mask is 1.
        EXPECT_THAT(rowCentre(vertices, 2, row), Near(expected(first_, row, 0.0f), 1e-5f)) << row;
    }
    // With a full mask the pull at the tip is 1, so the strand ends exactly on the guide's tip.
    EXPECT_THAT(rowCentre(vertices, 0, 4), Near(guideRoot + kNormal * kCardHeight, 1e-5f));
}

TEST_F(FurRendererClumpsTest, ChildGuidesFollowTheirParentAndStrandsTheLastLevel) {
    auto container = fur({0});
    HairStrandLayer& layer = *container->layerStrandsList[0];
    layer.layerHairStrands = std::vector<HairStrand>{rootedAt(first_, 0, 1.0f)};
    layer.clumpsModifiers.push_back(level({rootedAt(guide_, -1, 0.0f)}));
    // The 0 here is an index into the guides of the level before, while the strand's 0 above
    // refers to this last level.
    layer.clumpsModifiers.push_back(level({rootedAt(second_, 0, 0.5f)}));
    const auto vertices = render(container);

    const auto parent = layer.clumpsModifiers[0]->clumpsPositionBuffer.getData<glm::vec4>();
    const auto child = layer.clumpsModifiers[1]->clumpsPositionBuffer.getData<glm::vec4>();
    ASSERT_EQ(child.size(), 5u);
    const glm::vec3 childTip = pointAt(second_) + kNormal * kCardHeight;
    // The child's own tip is over (0.4, -0.4) and the parent's over (0.1, -0.2). Half way between
    // them is (0.25, -0.3), at the same height of 0.12.
    EXPECT_THAT(glm::vec3(child[4]), Near(glm::mix(childTip, glm::vec3(parent[4]), 0.5f), 1e-5f));
    EXPECT_THAT(glm::vec3(child[0]), Near(pointAt(second_), 1e-5f));
    // Had the strand followed the first level, it would end at the parent's tip instead.
    EXPECT_THAT(rowCentre(vertices, 0, 4), Near(glm::vec3(child[4]), 1e-5f));
}

TEST_F(FurRendererStrandsTest, EachCardsBoundHoldsItsVerticesStillAndMoving) {
    // Still fur: the strand kernel writes the positions and the bounds; moving fur: the step does.
    for (const bool moving : {false, true}) {
        SCOPED_TRACE(moving ? "moving" : "still");
        // The tilt and the bend take the card out of a single line, so a bound built from the root
        // and the length alone would not pass easily.
        HairStrand bent = groomed(glm::rotate(0.6f, glm::vec3(1.0f, 0.0f, 0.0f)));
        bent.bend = {0.0f, 0.0f, 1.0f, 1.0f};
        auto container = fur({0});
        container->layerStrandsList[0]->layerHairStrands = std::vector<HairStrand>{groomed(), bent, bent};
        FurRenderer& renderer = addFur(addSource(quad()), container);
        renderer.furRendererSettings->verletSimulationSettings->enableMovement = moving;
        runFrames(moving ? 8 : 1);

        const auto vertices = furVertices(renderer);
        const auto bounds = renderer.renderersController.cardBoundsBuffer.getData<CardBound>();
        ASSERT_EQ(vertices.size(), 3u * kCardVertices);
        for (std::size_t first = 0; first < vertices.size(); first += kCardVertices) {
            const CardBound& bound = bounds.at(CardBound::slotOf(first));
            // The largest distance between two vertices of the card. It limits the radius from
            // above, so a bound that holds the card by being far too large fails as well.
            float span = 0.0f;
            for (std::size_t v = first; v < first + kCardVertices; ++v) {
                EXPECT_LE(glm::distance(vertices[v].vertices, bound.centre), bound.radius) << v;
                // Taking only earlier vertices visits each pair once, 45 pairs for ten vertices.
                for (std::size_t w = first; w < v; ++w) {
                    span = std::max(span, glm::distance(vertices[v].vertices, vertices[w].vertices));
                }
            }
            EXPECT_LE(bound.radius, span) << "card at " << first;
        }
        // Keeps the still fur out of the frames that the moving pass runs.
        renderer.gameObject().setActive(false);
    }
}

TEST_F(FurRendererStrandsTest, TheRestShapeOfEachNodeIsTheMiddleOfItsRow) {
    useProbeSimulation(); // the simulation steps nothing: vertices stay at rest
    HairStrand bent = groomed();
    bent.bend = {0.0f, 0.0f, 1.0f, 1.0f};
    bent.windContribution = 0.5f;
    auto container = fur({0});
    container->layerStrandsList[0]->layerHairStrands = std::vector<HairStrand>{bent, bent};
    FurRenderer& renderer = addFur(addSource(quad()), container);
    runFrames(1);

    const auto vertices = furVertices(renderer);
    const auto rest = renderer.verletSimulation->verletRestPositionsBuffer.getData<VerletRestPosition>();
    const auto nodes = renderer.verletSimulation->verletNodesBuffer.getData<VerletNode>();
    const engine::Mesh& card = *container->layerStrandsList[0]->CardMesh();
    // Two strands of five rows give ten nodes, one for each pair of vertices.
    ASSERT_EQ(rest.size(), 10u);
    ASSERT_EQ(nodes.size(), 10u);
    for (std::size_t n = 0; n < rest.size(); ++n) {
        // Node 7 is row 2 of the second strand and lies between vertices 14 and 15.
        const glm::vec3 a = vertices[2 * n].vertices;
        const glm::vec3 b = vertices[2 * n + 1].vertices;
        EXPECT_THAT(rest[n].position, Near((a + b) * 0.5f, 1e-6f)) << n;
        EXPECT_NEAR(rest[n].halfWidth, glm::distance(a, b) * 0.5f, 1e-6f) << n;
        // The card's colours repeat for every strand, hence the remainder: node 7 reads card
        // vertex 14 % 10 = 4.
        EXPECT_FLOAT_EQ(rest[n].windWeight, 0.5f * card.colors()[(2 * n) % kCardVertices].r) << n;
        // This is the normal of the surface at the root, which the strand's bend does not change.
        EXPECT_THAT(rest[n].sourceNormal, Near(kNormal, 1e-6f)) << n;
        EXPECT_EQ(nodes[n].position, rest[n].position) << n;
        // In a Verlet step the velocity is the difference between the two positions, so equal ones
        // let the strand start at rest.
        EXPECT_EQ(nodes[n].previousPosition, rest[n].position) << n;
    }
}

} // namespace
