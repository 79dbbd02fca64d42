/*
 * Tests the controller that culls, thins and sorts fur triangles by running its compute kernels on
 * a real fur mesh and reading the buffers back. A test calls build() once, adjusts the shared
 * settings or the camera, calls update(), and inspects the mesh's index buffer. That buffer is
 * read in two ways: the in-place path leaves triangles at their own positions and collapses culled
 * ones, while the alpha path packs the visible ones at the front and puts their index count in the
 * argument buffer. build() also records which strand, triangle and centre belong to each index
 * triple, and the helpers check the read-back against those records.
 */
#include "PlumoGroomingTool/Shader/CardBound.h"
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/runtime/CardMeshProperties.h"
#include "PlumoGroomingTool/runtime/CullAndSortController.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurMeshCreator.h"
#include "PlumoGroomingTool/runtime/FurRendererSettings.h"
#include "PlumoGroomingTool/runtime/MeshBufferData.h"
#include "PlumoGroomingTool/runtime/PlumoRenderersController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/math/MathUtils.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/resources/Resources.h"
#include "support/TestWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>

using namespace PlumoGroomingTool;

namespace {

using Triple = std::array<std::uint32_t, 3>;

/// Strands of one card shape rooted at world points.
struct Layer {
    // The default 1 by 4 card has 8 triangles on 10 vertices, which is the basis of the triangle
    // counts in the tests; a 2 by 2 card has 9 vertices.
    int subdivisionsX = 1;
    int subdivisionsY = 4;
    std::vector<glm::vec3> roots;
};

/// `count` strand roots in front of a camera at the origin looking along +z, inside its view.
std::vector<glm::vec3> rootsInView(int count) {
    std::vector<glm::vec3> roots;
    // x runs from -1 to 0.95 and repeats every 40 strands, while z grows by 0.1 from 4. At z = 4
    // the 60° view reaches 4 * tan 30° = 2.31 to each side, so the nearest root, at x = -1, is
    // well inside, and farther ones have more room.
    for (int s = 0; s < count; ++s) {
        roots.emplace_back(0.05f * static_cast<float>(s % 40) - 1.0f, 0.0f,
                           4.0f + 0.1f * static_cast<float>(s));
    }
    return roots;
}

/// A fur mesh made by the renderers controller, the real fur asset rows and a camera at the origin looking
/// along +z (60°, square, far plane 1000).
class CullAndSortControllerTest : public plumo::test::TestWorld {
protected:
    CullAndSortControllerTest() {
        // Registration comes before build(), because the controller looks its shaders up when it
        // is constructed. A test can still remove one in between.
        registerComputeShaders();
        engine::GameObject& object = engine::GameObject::create("camera");
        camera = &object.addComponent<engine::Camera>();
        camera->setAspect(1.0f);
        fur.initLods();
    }
    ~CullAndSortControllerTest() override {
        // The controller is empty until build() has run. It works on buffers that belong to
        // `renderers`, so it is disposed before they are destroyed. After the dispose test this is
        // a second dispose().
        if (controller) {
            controller->dispose();
        }
        renderers.destroy();
    }

    /// Builds the fur mesh of `layers` (strands in order, layer after layer) and the controller on it.
    void build(const std::vector<Layer>& layers) {
        // The index and vertex lists are local, but the records (strandOf, cards, original,
        // centres) are members that only grow. A second build() in the same test would mix the
        // records of two meshes.
        std::vector<int> indices;
        std::vector<MeshBufferData> vertices;
        for (const Layer& layer : layers) {
            CardMeshProperties card;
            card.cardSubdivisionsX = layer.subdivisionsX;
            card.cardSubdivisionsY = layer.subdivisionsY;
            const auto cardMesh = FurMeshCreator::CreateHairCard(card);
            const std::vector<int> cardIndices = cardMesh->triangles();
            for (const glm::vec3& root : layer.roots) {
                // Taken before this card's vertices are appended, so it is the card's first
                // vertex. With 10-vertex cards the third strand starts at 20, and its card index 3
                // becomes 23.
                const int offset = static_cast<int>(vertices.size());
                for (int index : cardIndices) {
                    indices.push_back(offset + index);
                }
                // One entry per triangle, not per index, so that strandOf can be indexed with the
                // same number as `original`.
                for (std::size_t t = 0; t < cardIndices.size() / 3; ++t) {
                    strandOf.push_back(strandCount);
                }
                cards.emplace_back(vertices.size(), cardMesh->vertices().size());
                for (const glm::vec3& v : cardMesh->vertices()) {
                    vertices.push_back({.vertices = root + v});
                }
                ++strandCount;
            }
        }
        renderers.createFurMesh(static_cast<int>(vertices.size()), indices);
        renderers.hairMeshBuffer.setData(vertices);
        furVertices = vertices;
        for (std::size_t t = 0; t < indices.size() / 3; ++t) {
            const Triple triple{static_cast<std::uint32_t>(indices[t * 3]),
                                static_cast<std::uint32_t>(indices[t * 3 + 1]),
                                static_cast<std::uint32_t>(indices[t * 3 + 2])};
            original.push_back(triple);
            // The ordered triple is the key, so drawnByArguments() recognises a triangle only if
            // its indices come back in the order they were uploaded. Cards share no vertices, so
            // two strands cannot produce the same key.
            triangleOf[triple] = static_cast<int>(t);
            centres.push_back(
                (vertices[triple[0]].vertices + vertices[triple[1]].vertices + vertices[triple[2]].vertices) /
                3.0f);
        }
        // The controller receives the mesh's own index buffer, so what the kernels write there is
        // what indexBuffer() reads back.
        controller.emplace(renderers.getVertexBufferStride(), renderers.hairMesh->getIndexBuffer(),
                           renderers.hairMeshBuffer, trianglesCount(), settings);
    }

    int trianglesCount() const { return static_cast<int>(original.size()); }
    /// Bounds every card as the kernels that write the positions do, and turns card culling on.
    void cullByCards() {
        // The slot comes from the card's first vertex, and the vector is sized from the vertex
        // count, not from the number of cards. The bounds use the CPU copy of the positions, as no
        // kernel writes positions in these tests.
        std::vector<CardBound> bounds(CardBound::slotsFor(furVertices.size()));
        for (const auto& [first, count] : cards) {
            CardBoundBuilder bound;
            for (std::size_t v = first; v < first + count; ++v) {
                bound.add(furVertices[v].vertices);
            }
            bounds[CardBound::slotOf(first)] = bound.bound();
        }
        renderers.cardBoundsBuffer.setData(bounds);
        controller->setCardBounds(renderers.cardBoundsBuffer);
        controller->setCardCulling(true);
    }
    // `distance` is the distance to the camera only while the camera stands at the origin. Turning
    // the camera keeps that true; a test that moves it uses updateAtCamera() instead.
    void update(float distance) { controller->update(camera, fur, {0.0f, 0.0f, distance}); }
    /// An update at level 0: the fur object at the camera.
    void updateAtCamera() { controller->update(camera, fur, camera->transform().position()); }

    std::vector<Triple> indexBuffer() const {
        const auto words = renderers.hairMesh->getIndexBuffer().getData<std::uint32_t>();
        std::vector<Triple> triples;
        for (std::size_t i = 0; i + 2 < words.size(); i += 3) {
            triples.push_back({words[i], words[i + 1], words[i + 2]});
        }
        return triples;
    }
    // Zeroed triples count as culled in drawnInPlace(), so after this call a drawn triangle proves
    // that a kernel wrote the buffer again.
    void clearIndexBuffer() {
        renderers.hairMesh->getIndexBuffer().setData(std::vector<std::uint32_t>(original.size() * 3, 0));
    }
    bool indexBufferCleared() const {
        return std::ranges::all_of(indexBuffer(), [](const Triple& t) { return t == Triple{0, 0, 0}; });
    }
    IndirectDrawIndexedArgs arguments() const {
        return controller->RenderMeshArguments.getData<IndirectDrawIndexedArgs>().at(0);
    }

    /// Triangles drawn by the in-place path: each entry of the index buffer is its own triangle or, when
    /// culled, one index three times.
    std::vector<bool> drawnInPlace() const {
        const std::vector<Triple> written = indexBuffer();
        std::vector<bool> drawn;
        for (std::size_t t = 0; t < written.size(); ++t) {
            const Triple& w = written[t];
            // Three equal indices, such as {12, 12, 12}, give a triangle without area, which
            // covers no pixels. The entry keeps its place, so the draw's index count need not
            // change.
            const bool culled = w[0] == w[1] && w[1] == w[2];
            EXPECT_TRUE(culled || w == original[t]) << "triangle " << t;
            drawn.push_back(!culled);
        }
        return drawn;
    }
    /// The triangles at the start of the index buffer, as the argument buffer draws them.
    std::vector<int> drawnByArguments() const {
        const std::vector<Triple> written = indexBuffer();
        std::vector<int> drawn;
        // Entries past the argument count are not looked at, since the draw does not reach them.
        for (std::uint32_t i = 0; i < arguments().indexCountPerInstance / 3; ++i) {
            const auto found = triangleOf.find(written.at(i));
            EXPECT_NE(found, triangleOf.end()) << "entry " << i;
            // A triple that matches no triangle becomes -1, which keeps the entries in step with
            // the buffer. A caller must check for it before using the value as an index.
            drawn.push_back(found != triangleOf.end() ? found->second : -1);
        }
        return drawn;
    }
    /// Strands with at least one drawn triangle; every strand is drawn whole or not at all.
    std::set<int> drawnStrands(const std::vector<bool>& drawn) const {
        std::map<int, int> drawnTriangles;
        std::map<int, int> allTriangles;
        for (std::size_t t = 0; t < drawn.size(); ++t) {
            ++allTriangles[strandOf[t]];
            // Adding 0 still creates the strand's entry, so a strand that is culled whole is
            // present in both maps.
            drawnTriangles[strandOf[t]] += drawn[t] ? 1 : 0;
        }
        std::set<int> strands;
        for (const auto& [strand, count] : drawnTriangles) {
            EXPECT_TRUE(count == 0 || count == allTriangles[strand]) << "strand " << strand;
            if (count > 0) {
                strands.insert(strand);
            }
        }
        return strands;
    }

    engine::Camera* camera = nullptr;
    FurContainer fur;
    // The controller holds the same object, so a change made here after build() takes effect at
    // the next update().
    std::shared_ptr<FurRendererSettings> settings = std::make_shared<FurRendererSettings>();
    PlumoRenderersController renderers;
    // Optional because it can only be made once build() has created the mesh. It is declared after
    // `renderers`, so it is also destroyed before it.
    std::optional<CullAndSortController> controller;

    std::vector<Triple> original;
    std::map<Triple, int> triangleOf;
    std::vector<glm::vec3> centres;
    // Strand number of each triangle, counting on from one layer to the next.
    std::vector<int> strandOf;
    int strandCount = 0;
    std::vector<MeshBufferData> furVertices;
    /// First vertex and vertex count of each card.
    std::vector<std::pair<std::size_t, std::size_t>> cards;
};

TEST(CullAndSortControllerPowerOf2, RoundsUp) {
    // The edge cases: 0 gives 1, an exact power such as 8 stays as it is, and 257, just past a
    // power, goes up to 512.
    const std::pair<int, int> cases[] = {{1, 1}, {5, 8}, {8, 8}, {0, 1}, {1000, 1024}, {257, 512}};
    for (const auto& [n, expected] : cases) {
        EXPECT_EQ(CullAndSortController::nextPowerOf2(n), expected) << n;
    }
}

TEST_F(CullAndSortControllerTest, StartsWithTheWholeIndexBufferAndInitialisedKeys) {
    build({{1, 4, rootsInView(37)}}); // 37 strands of 8 triangles
    ASSERT_EQ(trianglesCount(), 296);

    // Before any update the whole mesh is drawn: 296 triangles * 3 = 888 indices, one instance.
    EXPECT_EQ(arguments(), (IndirectDrawIndexedArgs{888, 1, 0, 0, 0}));
    EXPECT_EQ(controller->renderMeshData[0], arguments());
    EXPECT_EQ(controller->currentLodIndex, -1);
    EXPECT_EQ(controller->getCurrentLodIndex(), 0); // "extraScale" uses row 0 until a level is chosen
    EXPECT_EQ(controller->getCurrentLodName(), "LOD 3");
    EXPECT_EQ(controller->triangles.count(), 296u);
    EXPECT_EQ(controller->visibleTriangles.count(), 296u);
    EXPECT_TRUE(controller->visibleTriangles.hasType(engine::ComputeBufferType::Append));

    const auto keys = controller->sortedKeys.getData<std::uint32_t>();
    // A bitonic sort works on a power of two, so the 296 triangles get 512 keys. They start as the
    // identity order.
    ASSERT_EQ(keys.size(), 512u);
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
        ASSERT_EQ(keys[i], i);
    }
    EXPECT_EQ(indexBuffer(), original);
}

TEST_F(CullAndSortControllerTest, ChoosesLevelsByDistanceAndKeepsThemAtTheBoundaries) {
    build({{1, 4, rootsInView(8)}});
    struct Step {
        float distance;
        int level;
        std::string_view name;
    };
    // The order of the steps matters, because a distance exactly on a boundary keeps the level
    // chosen before it. Distance 10 gives -1 at the start, 0 after a step at 5, and 2 after a step
    // at 25.
    const Step steps[] = {
        {10.0f, -1, "LOD 3"}, // exactly the start of row 1: no level yet
        {5.0f, 0, "LOD 1"},    {10.0f, 0, "LOD 1"}, {15.0f, 1, "LOD 2"}, {20.0f, 1, "LOD 2"},
        {25.0f, 2, "LOD 3"},   {20.0f, 2, "LOD 3"}, {10.0f, 2, "LOD 3"}, {1001.0f, 2, "Culled"},
        {1000.0f, 2, "LOD 3"}, {5.0f, 0, "LOD 1"},
    };
    for (const Step& step : steps) {
        update(step.distance);
        EXPECT_EQ(controller->currentLodIndex, step.level) << step.distance;
        EXPECT_EQ(controller->getCurrentLodName(), step.name) << step.distance;
        // Culling begins strictly beyond 1000 and leaves the level alone: 1001 reads "Culled" at
        // level 2, and going back to 1000 shows "LOD 3" again.
        EXPECT_EQ(controller->IsCulled, step.distance > 1000.0f) << step.distance;
    }
}

TEST_F(CullAndSortControllerTest, ThinsStrandsByTheLevelsSkipCount) {
    // Two layers with cards of 10 and 9 vertices; the level-only path rewrites the index buffer on a change.
    build({{1, 4, rootsInView(400)}, {2, 2, rootsInView(400)}});
    struct Case {
        float distance;
        int skip;
    };
    // Each step changes the level, which is what makes this path write. Going from skip 8 to 3 to
    // 1 also has to bring strands back, so the kernel cannot take its input from triangles it
    // collapsed earlier.
    for (const Case& c : {Case{25.0f, 8}, Case{15.0f, 3}, Case{5.0f, 1}}) {
        update(c.distance);
        const std::set<int> strands = drawnStrands(drawnInPlace());
        // The layers are counted apart, because their cards differ in vertex count: a strand
        // number worked out with the wrong card size would upset the share in one of them.
        for (const auto& [first, last] : {std::pair{0, 400}, std::pair{400, 800}}) {
            const auto kept = std::ranges::count_if(strands, [&](int s) { return s >= first && s < last; });
            // 400 / 8 is exactly 50, but 400 / 3 is 133.3, so the count may be off by one strand.
            EXPECT_NEAR(static_cast<double>(kept), 400.0 / c.skip, 1.0) << "skip " << c.skip;
        }
    }
}

TEST_F(CullAndSortControllerTest, FurDensityThinsEvenlyOnTopOfTheLevelAndWidensTheCards) {
    // The density changes while the level stays: the level-only path must rewrite the index buffer then too.
    build({{1, 4, rootsInView(400)}});
    struct Case {
        float distance;
        int skip;
        float density;
    };
    for (const Case& c : {Case{5.0f, 1, 0.5f}, Case{5.0f, 1, 0.3f}, Case{5.0f, 1, 0.85f},
                          Case{15.0f, 3, 0.5f}, Case{15.0f, 3, 1.0f}, Case{5.0f, 1, 1.0f}}) {
        settings->furDensity = c.density;
        update(c.distance);
        const std::set<int> strands = drawnStrands(drawnInPlace());
        const std::string label = fmt::format("skip {}, density {}", c.skip, c.density);
        // Level and density multiply: skip 3 at density 0.5 leaves 400 / 3 * 0.5 = 66.7 strands.
        EXPECT_NEAR(static_cast<double>(strands.size()), 400.0 / c.skip * c.density, 1.0) << label;
        // Evenly spread: no longer run of dropped strands than the share allows, so no bald patch.
        const int allowedGap = c.skip * static_cast<int>(std::ceil(1.0f / c.density));
        // Starting at -1 makes strands dropped before the first kept one count as a gap too.
        int previous = -1;
        for (const int strand : strands) {
            // The density picks among the strands the level has kept, so a kept number stays a
            // multiple of the skip.
            EXPECT_EQ(strand % c.skip, 0) << label;
            // At skip 1 and density 0.3, 1 / 0.3 = 3.33 rounds up to a step of at most 4. At skip
            // 3 and density 0.5 the step is at most 3 * 2 = 6.
            EXPECT_LE(strand - previous, allowedGap) << label << ", strand " << strand;
            previous = strand;
        }
        // Wider cards make up for the missing ones: half the strands are drawn twice as wide. The
        // level's skip does not enter this scale.
        EXPECT_FLOAT_EQ(controller->strandsWidthScale(), 1.0f / c.density) << label;
    }
    // Without level of detail every strand is drawn at its own width, whatever the density.
    settings->enableLod = false;
    settings->furDensity = 0.5f;
    update(5.0f);
    EXPECT_FLOAT_EQ(controller->strandsWidthScale(), 1.0f);
}

TEST_F(CullAndSortControllerTest, FrustumCullingDrawsOnlyTrianglesInView) {
    settings->isFrustumCullingEnabled = true;
    std::vector<glm::vec3> roots = rootsInView(5);
    // Strands 5 to 9: two behind the camera, one far to the right, one far below, and one past the
    // far plane at 1000.
    roots.insert(roots.end(), {{0, 0, -10}, {0, 0, -0.5f}, {50, 0, 10}, {0, -30, 10}, {0, 0, 1500}});
    build({{1, 4, roots}});

    update(5.0f);
    EXPECT_EQ(drawnStrands(drawnInPlace()), (std::set<int>{0, 1, 2, 3, 4}));
    // In-place culling leaves the count at the whole mesh, 10 strands * 8 triangles * 3 = 240
    // indices, although only 5 strands are visible.
    EXPECT_EQ(arguments().indexCountPerInstance, static_cast<std::uint32_t>(trianglesCount() * 3));

    // The kernel runs every frame, also while the whole fur is culled.
    clearIndexBuffer();
    // The buffer had to be cleared first, since the previous frame left the same strands in it and
    // would have hidden a skipped kernel run.
    update(1001.0f);
    EXPECT_TRUE(controller->IsCulled);
    EXPECT_EQ(drawnStrands(drawnInPlace()), (std::set<int>{0, 1, 2, 3, 4}));

    // Turned around, the camera sees only the strands behind it.
    camera->transform().setRotation(engine::quatFromEuler(0.0f, 180.0f, 0.0f));
    update(5.0f);
    EXPECT_EQ(drawnStrands(drawnInPlace()), (std::set<int>{5, 6}));
}

TEST_F(CullAndSortControllerTest, CardCullingKeepsWhatTheTriangleTestKeepsAndDropsCardsOutOfView) {
    // Cards (0.12 high along y, 0.19 wide along z) in view, wholly outside, and across each side of the view
    // and the far plane (the last one with only a corner in view); the second layer's cards have other sizes.
    settings->isFrustumCullingEnabled = true;
    std::vector<glm::vec3> roots = rootsInView(5);
    // At depth 10 the view ends at 10 * tan 30° = 5.77. A card rooted at y = 5.72 reaches 5.84 and
    // so crosses the top edge. The one at y = 5.8 starts above the edge, but its far side lies
    // deeper, where the view is a little taller, which brings a corner in.
    roots.insert(roots.end(), {{0, 0, -10},
                               {50, 0, 10},
                               {0, -30, 10},
                               {0, 0, 1500},
                               {5.77f, 0, 10},
                               {-5.77f, 0, 10},
                               {0, 5.72f, 10},
                               {0, -5.83f, 10},
                               {0, 0, 1000},
                               {0, 5.8f, 10}});
    build({{1, 4, roots}, {2, 8, {{0.5f, 5.15f, 9}, {-30, 0, 2}}}});
    // Numbers follow the order of the roots: 5 to 8 are the first four added above, and 16 is the
    // second card of the second layer, since 15 strands come before that layer.
    const std::set<int> outOfView{5, 6, 7, 8, 16};

    struct View {
        float yaw;
        float pitch;
    };
    for (const View view : {View{0, 0}, View{20, 0}, View{-25, 10}, View{0, -30}, View{180, 0}}) {
        camera->transform().setRotation(engine::quatFromEuler(view.pitch, view.yaw, 0.0f));
        // cullByCards() below turns card culling on, so it has to be switched off again for each
        // view to get the plain triangle result.
        controller->setCardCulling(false);
        update(5.0f);
        // Kept as a list of triangles and not passed to drawnStrands(), which would report a card
        // that the triangle test splits at the edge of the view.
        const std::vector<bool> byTriangle = drawnInPlace();
        controller->setCardCulling(true);
        cullByCards();
        update(5.0f);
        const std::vector<bool> byCard = drawnInPlace();
        for (std::size_t t = 0; t < byTriangle.size(); ++t) {
            // The check runs one way: card culling may keep triangles that the triangle test
            // drops, but it must not lose one that the test keeps.
            EXPECT_TRUE(!byTriangle[t] || byCard[t]) << "triangle " << t << " yaw " << view.yaw;
        }
        // A card is drawn whole or not at all, and every card the triangle test drops whole in this straight
        // view lies wholly out of it.
        const std::set<int> drawn = drawnStrands(byCard);
        if (view.yaw == 0 && view.pitch == 0) {
            for (int strand = 0; strand < strandCount; ++strand) {
                EXPECT_EQ(drawn.contains(strand), !outOfView.contains(strand)) << "strand " << strand;
            }
        }
    }
}

TEST_F(CullAndSortControllerTest, CardCullingLeavesTheAlphaPathsTrianglesAndDistances) {
    settings->isAlphaSortingEnabled = true;
    settings->isFrustumCullingEnabled = true;
    std::vector<glm::vec3> roots = rootsInView(6);
    // The last two roots lie near the view's edge but inside it: 5.6 and 5.3 against 5.77 at depth
    // 10.
    roots.insert(roots.end(), {{0, 0, -10}, {50, 0, 10}, {5.6f, 0, 10}, {0, 5.3f, 10}});
    build({{1, 4, roots}});
    update(5.0f);
    const std::vector<int> byTriangle = drawnByArguments();
    const auto distances = controller->triangles.getData<CullingTriangle>();
    cullByCards();
    update(5.0f);
    // Comparing the lists also compares the drawing order, not just the set of triangles.
    EXPECT_EQ(drawnByArguments(), byTriangle);
    const auto cardDistances = controller->triangles.getData<CullingTriangle>();
    for (std::size_t t = 0; t < distances.size(); ++t) {
        EXPECT_EQ(cardDistances[t].distance, distances[t].distance) << "triangle " << t;
    }
}

TEST_F(CullAndSortControllerTest, AlphaSortingDrawsTheVisibleTrianglesFarToNear) {
    settings->isAlphaSortingEnabled = true;
    settings->isFrustumCullingEnabled = true;
    std::vector<glm::vec3> roots = rootsInView(30);
    for (int s = 0; s < 7; ++s) {
        roots.emplace_back(0.3f * static_cast<float>(s), 0.0f, -2.0f - static_cast<float>(s));
    }
    build({{1, 4, roots}}); // 296 triangles, 512 keys

    const auto expectSorted = [&](const std::set<int>& visibleStrands) {
        const std::vector<int> drawn = drawnByArguments();
        std::vector<bool> isDrawn(original.size(), false);
        for (int t : drawn) {
            // ASSERT leaves the lambda here, so the -1 of an unknown triangle is not used as an
            // index below.
            ASSERT_GE(t, 0);
            isDrawn[static_cast<std::size_t>(t)] = true;
        }
        // A triangle drawn twice sets its flag only once, so fewer flags than entries reveals a
        // duplicate.
        EXPECT_EQ(std::ranges::count(isDrawn, true), static_cast<long>(drawn.size())) << "drawn twice";
        EXPECT_EQ(drawnStrands(isDrawn), visibleStrands);
        const glm::vec3 eye = camera->transform().position();
        for (std::size_t i = 1; i < drawn.size(); ++i) {
            const float before = glm::distance(centres[static_cast<std::size_t>(drawn[i - 1])], eye);
            const float after = glm::distance(centres[static_cast<std::size_t>(drawn[i])], eye);
            // The small margin allows for rounding between the kernel's distances and the ones
            // computed here; triangles almost equally far away may come in either order.
            ASSERT_GE(before + 1e-5f, after) << "entry " << i;
        }
        EXPECT_EQ(arguments(),
                  (IndirectDrawIndexedArgs{static_cast<std::uint32_t>(drawn.size() * 3), 1, 0, 0, 0}));
        // The controller's own copy of the arguments must follow the buffer.
        EXPECT_EQ(controller->renderMeshData[0], arguments());
    };

    std::set<int> front;
    for (int s = 0; s < 30; ++s) {
        front.insert(s);
    }
    // With the fur at the camera the level stays 0, so no strand is thinned out even after the
    // camera moves, and visibility alone decides the expected sets.
    updateAtCamera();
    expectSorted(front);

    // The next frame's sort starts from this order: from behind the fur, looking back at it.
    camera->transform().setPositionAndRotation({0.0f, 0.0f, 20.0f},
                                               engine::quatFromEuler(0.0f, 180.0f, 0.0f));
    // The strands at negative z are now the farthest, so they have to move ahead of those drawn
    // first in the previous frame. All 37 strands are in view, giving 888 indices after 720.
    updateAtCamera();
    std::set<int> all = front;
    for (int s = 30; s < 37; ++s) {
        all.insert(s);
    }
    expectSorted(all);

    // Looking away from everything: nothing is drawn.
    camera->transform().setPositionAndRotation({0.0f, 0.0f, -50.0f},
                                               engine::quatFromEuler(0.0f, 180.0f, 0.0f));
    updateAtCamera();
    // The index count is reset to 0 and does not keep the last frame's 888.
    EXPECT_EQ(arguments(), (IndirectDrawIndexedArgs{0, 1, 0, 0, 0}));
}

TEST_F(CullAndSortControllerTest, LevelOfDetailOffKeepsEveryStrandAtLevelZero) {
    settings->enableLod = false;
    settings->isAlphaSortingEnabled = true;
    build({{1, 4, rootsInView(40)}});
    for (int frame = 0; frame < 3; ++frame) {
        // With level of detail on, a distance of 25 would select level 2 and keep one strand in
        // eight. Repeated frames show that the level does not drift.
        update(25.0f);
        EXPECT_EQ(controller->currentLodIndex, 0);
        EXPECT_EQ(controller->getCurrentLodName(), "LOD 1");
        EXPECT_EQ(arguments().indexCountPerInstance, static_cast<std::uint32_t>(trianglesCount() * 3));
    }
}

TEST_F(CullAndSortControllerTest, TheSettingsChooseTheKernelPath) {
    struct Case {
        bool alpha, frustum, lod, occlusion;
        bool firstFrameWrites, laterFramesWrite;
    };
    const Case cases[] = {
        {true, true, false, true, true, true},     // sort path every frame
        {false, true, true, false, true, true},    // frustum and level every frame
        {false, false, true, false, true, false},  // level only: when the level changes
        {false, true, false, false, false, false}, // frustum without level of detail: nothing
        {false, true, true, true, false, false},   // occlusion culling takes the in-place path out of use
        {false, false, false, false, false, false},
    };
    build({{1, 4, rootsInView(10)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.alpha << c.frustum << c.lod << c.occlusion);
        settings->isAlphaSortingEnabled = c.alpha;
        settings->isFrustumCullingEnabled = c.frustum;
        settings->enableLod = c.lod;
        settings->isOcclusionCullingEnabled = c.occlusion;
        // Going back to -1 makes the first update of the case a level change, from -1 to 0. The
        // second update at the same distance then has none, which separates a path that runs every
        // frame from one that runs on a change.
        controller->currentLodIndex = -1;
        clearIndexBuffer();
        update(5.0f);
        EXPECT_EQ(!indexBufferCleared(), c.firstFrameWrites);
        clearIndexBuffer();
        update(5.0f);
        EXPECT_EQ(!indexBufferCleared(), c.laterFramesWrite);
    }
}

TEST_F(CullAndSortControllerTest, WithoutACameraLogsAndDoesNothing) {
    build({{1, 4, rootsInView(10)}});
    clearIndexBuffer();
    for (int frame = 1; frame <= 2; ++frame) {
        controller->update(nullptr, fur, {0.0f, 0.0f, 5.0f});
        // The message is logged on each call without a camera, not just once.
        EXPECT_EQ(log.count("Fur LOD will not work unless you assign the lodCamera."), frame);
    }
    EXPECT_EQ(controller->currentLodIndex, -1);
    EXPECT_TRUE(indexBufferCleared());
}

TEST_F(CullAndSortControllerTest, DisposeReleasesItsBuffersButNotTheMeshIndexBuffer) {
    build({{1, 4, rootsInView(3)}});
    // The index buffer belongs to the mesh, which must still be drawable after the controller is
    // gone.
    controller->dispose();
    EXPECT_FALSE(controller->indexBuffer.isValid());
    EXPECT_FALSE(controller->triangles.isValid());
    EXPECT_FALSE(controller->visibleTriangles.isValid());
    EXPECT_FALSE(controller->RenderMeshArguments.isValid());
    EXPECT_FALSE(controller->sortedKeys.isValid());
    EXPECT_TRUE(renderers.hairMesh->getIndexBuffer().isValid());
}

TEST_F(CullAndSortControllerTest, AMissingComputeShaderIsReportedAndTurnsTheControllerOff) {
    // Removed before build(), because the lookup and its error message come with the construction
    // and not with the first update.
    engine::Resources::remove<engine::ComputeShader>(CullAndSortController::BITONIC_SORT_CS_NAME);
    build({{1, 4, rootsInView(3)}});
    EXPECT_TRUE(
        log.contains(engine::LogLevel::Error,
                     "Plumo error: The compute shader BitonicSort is missing; fur culling and sorting are "
                     "disabled."));
    clearIndexBuffer();
    update(5.0f);
    EXPECT_TRUE(indexBufferCleared());
    // Distance 5 would normally give "LOD 1"; the starting name shows that update() chose no
    // level.
    EXPECT_EQ(controller->getCurrentLodName(), "LOD 3");
}

} // namespace
