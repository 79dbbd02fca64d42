/*
 * Drives the fur container from the host side: small layers and clump levels of known size go in,
 * update() turns them into buffers and an index list, and the results are read back. Where a
 * kernel is involved, a recording kernel takes its place and notes what was bound, so sizes,
 * keywords and dispatch order are checked rather than shader maths. The recorders report through
 * shared state, a global list for clumps and static members for strands, which is read after a
 * dispatch. NeedsUpdate gates update(), so tests that expect built buffers set it first.
 */
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "engine/core/Log.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/KernelBindings.h"
#include "engine/render/Mesh.h"
#include "engine/resources/Resources.h"
#include "support/TestWorld.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace PlumoGroomingTool {
namespace {

// Strand i carries a wind value of firstWind + i, so records can be told apart: a count of 3
// starting at 0.5 gives 0.5, 1.5 and 2.5. A count of 0 gives a layer with an empty strand array,
// used for the cases where nothing should be built.
std::shared_ptr<HairStrandLayer> layerWithStrands(int count, float firstWind = 0.0f) {
    auto layer = std::make_shared<HairStrandLayer>();
    std::vector<HairStrand> strands(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        strands[static_cast<std::size_t>(i)].windContribution = firstWind + static_cast<float>(i);
    }
    layer->layerHairStrands.set(std::move(strands));
    return layer;
}

// The curve is a straight line from (0, 0) to (1, 1), so a sample taken at t equals t. Expected
// attraction values can then be read off as sample positions.
std::shared_ptr<ClumpModifierLayer> clumpLevel(int count) {
    auto level = std::make_shared<ClumpModifierLayer>();
    level->clumps.set(std::vector<HairStrand>(static_cast<std::size_t>(count)));
    level->attractionCurve = engine::AnimationCurve::linear(0.0f, 0.0f, 1.0f, 1.0f);
    return level;
}

TEST(FurContainer, FreshAssetAndDefaultLodRows) {
    FurContainer asset;
    FurContainer other;
    EXPECT_NE(asset.id, other.id);
    EXPECT_EQ(asset.culledDistance, 1000.0f);
    EXPECT_EQ(asset.worldScale, 1.0f);
    EXPECT_TRUE(asset.layerStrandsList.empty());
    EXPECT_TRUE(asset.furLods.empty());
    EXPECT_FALSE(asset.NeedsUpdate);

    asset.initLods();
    const std::vector<FurLodProperties> expected = {{1, 1, 0}, {2, 3, 10}, {4, 8, 20}};
    EXPECT_EQ(asset.furLods, expected);

    // Rows that exist stay, however many there are.
    for (std::size_t rows : {1u, 4u}) {
        // One row is fewer than the three defaults and four is more, so initLods may neither top
        // up a short list nor trim a long one.
        asset.furLods.assign(rows, FurLodProperties{5.0f, 2, 1.0f});
        asset.initLods();
        EXPECT_EQ(asset.furLods, std::vector<FurLodProperties>(rows, FurLodProperties{5.0f, 2, 1.0f}));
    }
}

TEST(FurContainer, RegenerateIdGivesANewId) {
    FurContainer asset;
    const auto first = asset.id;
    asset.regenerateID();
    EXPECT_NE(asset.id, first);
}

TEST(FurContainer, LayerStrandsCountClampsTheIndex) {
    FurContainer asset;
    EXPECT_EQ(asset.getLayerStrandsCount(0), 0);
    asset.layerStrandsList = {layerWithStrands(3), layerWithStrands(5)};
    EXPECT_EQ(asset.getLayerStrandsCount(0), 3);
    // With two layers, index 5 falls back to index 1, whose layer has 5 strands.
    EXPECT_EQ(asset.getLayerStrandsCount(5), 5);
    // No update has run, so no layer has a buffer yet, and index 2 lies past the end. The lookup
    // has to answer with an invalid handle instead of failing.
    EXPECT_FALSE(asset.getLayerStrandsBuffer(2).isValid());
}

TEST(FurContainer, UpdateBuildsBuffersOnlyWhenAsked) {
    FurContainer asset;
    auto layer = layerWithStrands(3, 0.5f);
    // Four subdivisions give five rows of vertices, which fixes the number of attraction samples
    // expected further down.
    layer->cardMeshProperties.cardSubdivisionsY = 4;
    layer->clumpsModifiers = {clumpLevel(7), clumpLevel(0)};
    asset.layerStrandsList = {layer, layerWithStrands(0)};

    asset.update();
    EXPECT_FALSE(layer->hairStrandsBuffer.isValid()); // NeedsUpdate was not set

    asset.NeedsUpdate = true;
    asset.update();
    EXPECT_FALSE(asset.NeedsUpdate);
    const engine::ComputeBuffer strands = asset.getLayerStrandsBuffer(0);
    ASSERT_TRUE(strands.isValid());
    EXPECT_EQ(strands.count(), 3u);
    // Pins the record size in bytes, so a struct change that alters it fails here.
    EXPECT_EQ(strands.stride(), 228u);
    const auto records = strands.getData<HairStrandStruct>();
    // The last strand holds a wind value of 2.5, not a default, so records that were swapped or
    // left unwritten would not match.
    EXPECT_EQ(records[2].convertToObject(), (*layer->layerHairStrands.get())[2]);
    EXPECT_FALSE(asset.getLayerStrandsBuffer(1).isValid()); // no strands, no buffer

    const ClumpModifierLayer& clumps = *layer->clumpsModifiers[0];
    ASSERT_TRUE(clumps.clumpsBuffer.isValid());
    EXPECT_EQ(clumps.clumpsBuffer.count(), 7u);
    EXPECT_FALSE(clumps.clumpsPositionBuffer.isValid()); // made by the first dispatch
    // Attraction sampled per card row at i / n: the last sample lies at 0.8, not at 1.
    const auto samples = clumps.clumpAttractionBuffer.getData<float>();
    ASSERT_EQ(samples.size(), 5u);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Five samples at i / 5 on the straight line: 0, 0.2, 0.4, 0.6 and 0.8.
        EXPECT_FLOAT_EQ(samples[i], 0.2f * static_cast<float>(i));
    }
    EXPECT_FALSE(layer->clumpsModifiers[1]->clumpsBuffer.isValid());
}

// Strands do not share vertices: strand s of a layer uses the card's indices shifted by s times
// the card's vertex count, and a layer starts where the one before it ended. The layer without
// strands sits in the middle to show that it takes up no vertices.
TEST(FurContainer, IndexListGivesEveryStrandItsOwnVertexBlock) {
    FurContainer asset;
    auto first = layerWithStrands(10); // default card: 2 × 5 vertices, 24 indices
    auto empty = layerWithStrands(0);
    auto second = layerWithStrands(5);
    second->cardMeshProperties.cardSubdivisionsY = 3; // 2 × 4 vertices, 18 indices
    asset.layerStrandsList = {first, empty, second};
    // 10 strands × 10 vertices, nothing for the empty layer, then 5 strands × 8 vertices.
    EXPECT_EQ(asset.getCombinedVerticesCount(), 140);

    asset.NeedsUpdate = true;
    asset.update();
    EXPECT_EQ(asset.furLods.size(), 3u); // made by the rebuild
    const std::vector<int>& indices = asset.TriangleIndexArray;
    ASSERT_EQ(indices.size(), 10u * 24u + 5u * 18u);
    const std::vector<int> card = first->CardMesh()->triangles();
    for (std::size_t i = 0; i < card.size(); ++i) {
        EXPECT_EQ(indices[24 + i], 10 + card[i]) << "strand 1 is shifted by one card";
    }
    // The tenth strand owns vertices 90 to 99, so no index of the first layer may go above 99.
    EXPECT_EQ(*std::max_element(indices.begin(), indices.begin() + 240), 99);
    EXPECT_EQ(*std::min_element(indices.begin() + 240, indices.end()), 100); // the second layer starts at 100
    // The fifth strand of the second layer starts at 100 + 4 × 8 = 132, and its card ends on
    // vertex 7.
    EXPECT_EQ(indices.back(), 139);

    // An offset and a strand count of 0.
    EXPECT_EQ(FurContainer::createProceduralTrianglesIndices(*first->CardMesh(), 1, 0, 7)[0], 7 + card[0]);
    EXPECT_TRUE(FurContainer::createProceduralTrianglesIndices(*first->CardMesh(), 0, 0, 7).empty());

    // Cards are rebuilt from their properties.
    first->cardMeshProperties.cardSubdivisionsX = 2;
    asset.recreateCardMeshes();
    EXPECT_EQ(first->CardMesh()->vertexCount(), 15);
    // Three columns of five rows make 15 vertices per card, so the first layer grows from 100 to
    // 150 while the second keeps 5 × 8 = 40.
    EXPECT_EQ(asset.getCombinedVerticesCount(), 150 + 40);

    FurContainer bare;
    bare.layerStrandsList = {layerWithStrands(0)};
    // Without strands the count is 1, not 0, so it cannot be used to ask whether there is anything
    // to draw. The index list can, because it stays empty.
    EXPECT_EQ(bare.getCombinedVerticesCount(), 1);
    bare.initLodTriangleIndices(bare.layerStrandsList);
    EXPECT_TRUE(bare.TriangleIndexArray.empty());
}

// ---- clump kernel host code ----

const int CLUMP_POINTS_COUNT = engine::ShaderProperty::id("clumpPointsCount");
// The recorder looks its inputs up by these ids, so the strings have to equal the names under
// which the host sets them.
const int CLUMPS_BUFFER = engine::ShaderProperty::id("clumpsBuffer");
const int PARENT_POINTS = engine::ShaderProperty::id("parentClumpPointsPosition");
const int IS_CHILD_KERNEL = engine::ShaderProperty::id("isChildClumpKernel");

/// What the host handed to one dispatch.
struct ClumpDispatch {
    // The child level is announced twice, by a shader keyword and by a bool property. Both are
    // kept so that each can be checked.
    bool childKeyword = false;
    bool childFlag = false;
    float pointsCount = 0;
    int rows = 0;
    std::size_t points = 0;
    std::size_t clumps = 0;
    bool hasSourceMesh = false;
    // This and the attraction list are filled for child levels only; for a top level they stay at
    // zero and empty.
    std::size_t parentPoints = 0;
    std::vector<float> parentAttraction;
};
// The shader creates the kernel from its type, so a test has no instance to ask and reads this
// list instead. It grows by one entry per dispatch and keeps its content until a test clears it.
std::vector<ClumpDispatch> dispatches;

/// Records its inputs and writes point i = (i, child level, 0, 1).
class RecordingClumpKernel : public engine::ComputeKernel {
public:
    RecordingClumpKernel()
        : ComputeKernel(std::string(ShaderID::UPDATE_CLUMPS_POSITION_KERNEL), {256, 1, 1}) {}
    // Runs once per dispatch, before the threads. It snapshots the inputs and keeps the output
    // view and the level flag for execute.
    void bind(engine::KernelBindings& b) override {
        ClumpDispatch seen;
        seen.childKeyword = b.isKeywordEnabled("IS_CHILD_CLUMP");
        seen.childFlag = b.getBool(IS_CHILD_KERNEL);
        seen.pointsCount = b.getFloat(CLUMP_POINTS_COUNT);
        seen.rows = b.getInt(ShaderID::CLUMP_Y_COORDINATES);
        seen.clumps = b.buffer<const HairStrandStruct>(CLUMPS_BUFFER).size();
        seen.hasSourceMesh = b.hasBuffer(ShaderID::SOURCE_MESH);
        // A top level has no parent, so the parent buffers are asked for only when the keyword is
        // on.
        if (seen.childKeyword) {
            seen.parentPoints = b.buffer<const glm::vec4>(PARENT_POINTS).size();
            const auto attraction = b.buffer<const float>(ShaderID::CLUMP_ATTRACTION_CURVE);
            seen.parentAttraction.assign(attraction.begin(), attraction.end());
        }
        points_ = b.buffer<glm::vec4>(ShaderID::CLUMP_POINTS_POSITION);
        seen.points = points_.size();
        child_ = seen.childKeyword;
        dispatches.push_back(seen);
    }
    void execute(const engine::KernelThread& t) const override {
        const unsigned i = t.dispatchThreadId.x;
        // A group has 256 threads but the first level has only 35 points. Without this test,
        // threads 35 to 255 would write past the end of the view.
        if (i < points_.size()) {
            points_[i] = {static_cast<float>(i), child_ ? 1.0f : 0.0f, 0.0f, 1.0f};
        }
    }

private:
    // A const span still allows writes to its elements, which lets the const execute fill the
    // buffer. The view belongs to the current dispatch, and bind replaces it at the next one.
    std::span<glm::vec4> points_;
    bool child_ = false;
};

// Order matters here: a child level reads the positions of the level before it, so the parent has
// to be dispatched first.
TEST(FurContainer, ClumpKernelRunsParentThenChildLevels) {
    dispatches.clear();
    auto shader = engine::ComputeShader::create(
        engine::ComputeProgram::of<RecordingClumpKernel>(std::string(ShaderID::FUR_RENDERER_CS_NAME)));
    const int kernel = shader->findKernel(ShaderID::UPDATE_CLUMPS_POSITION_KERNEL);
    // The recorder asks only whether this buffer is bound, so it is left unfilled.
    engine::ComputeBuffer sourceMesh(4, 40);

    FurContainer asset;
    auto layer = layerWithStrands(2);
    layer->clumpsModifiers = {clumpLevel(7), clumpLevel(3)};
    auto unclumped = layerWithStrands(2);
    unclumped->clumpsModifiers = {clumpLevel(0)}; // no clumps, no clump buffer: skipped
    asset.layerStrandsList = {layer, unclumped};
    asset.NeedsUpdate = true;
    asset.update();
    // Capture starts after update(), so the check below covers messages from the dispatch alone.
    engine::LogCapture log;
    asset.dispatchClumpsKernel(*shader, kernel, sourceMesh);
    EXPECT_TRUE(log.entries().empty());

    ASSERT_EQ(dispatches.size(), 2u);
    const ClumpDispatch& parent = dispatches[0];
    EXPECT_FALSE(parent.childKeyword);
    // 7 clumps × 5 rows; the child level below has 3 × 5 = 15.
    EXPECT_EQ(parent.pointsCount, 35.0f);
    EXPECT_EQ(parent.points, 35u);
    EXPECT_EQ(parent.clumps, 7u);
    EXPECT_EQ(parent.rows, 5);
    EXPECT_TRUE(parent.hasSourceMesh);

    const ClumpDispatch& child = dispatches[1];
    EXPECT_TRUE(child.childKeyword);
    EXPECT_TRUE(child.childFlag);
    EXPECT_EQ(child.pointsCount, 15.0f);
    EXPECT_EQ(child.points, 15u);
    // The child sees all 35 parent points, not just as many as it has itself.
    EXPECT_EQ(child.parentPoints, 35u);
    EXPECT_TRUE(child.hasSourceMesh); // still bound from the parent dispatch
    ASSERT_EQ(child.parentAttraction.size(), 5u);
    EXPECT_FLOAT_EQ(child.parentAttraction[4], 0.8f);

    // Record c × (Y + 1) + r holds the point of row r of clump c: every thread of the one group wrote its
    // own.
    const auto points = layer->clumpsModifiers[0]->clumpsPositionBuffer.getData<glm::vec4>();
    // Clump 6, row 4 is record 6 × 5 + 4 = 34, the last one. The y of 0 marks it as written by the
    // top level.
    EXPECT_EQ(points[34], glm::vec4(34.0f, 0.0f, 0.0f, 1.0f));
    // Record 2 × 5 + 4 = 14 is the last of the child level, and its y of 1 shows that the child
    // dispatch wrote it.
    EXPECT_EQ(layer->clumpsModifiers[1]->clumpsPositionBuffer.getData<glm::vec4>()[14].y, 1.0f);
    // The layer hands on the final level of its list. With no dispatched level, as in the
    // unclumped layer, the handle is invalid.
    EXPECT_EQ(layer->getLastClumpModifierBuffer(), layer->clumpsModifiers[1]->clumpsPositionBuffer);
    EXPECT_EQ(layer->getLastClumpAttractionBuffer(), layer->clumpsModifiers[1]->clumpAttractionBuffer);
    EXPECT_FALSE(unclumped->getLastClumpModifierBuffer().isValid());

    // A rebuild drops the points; the next dispatch makes them again.
    asset.NeedsUpdate = true;
    asset.update();
    EXPECT_FALSE(layer->clumpsModifiers[0]->clumpsPositionBuffer.isValid());
    asset.dispatchClumpsKernel(*shader, kernel, sourceMesh);
    EXPECT_TRUE(layer->clumpsModifiers[0]->clumpsPositionBuffer.isValid());
}

/// Reports what the host bound for the strand kernel.
class RecordingStrandKernel : public engine::ComputeKernel {
public:
    RecordingStrandKernel() : ComputeKernel(std::string(ShaderID::UPDATE_FUR_MESH_KERNEL), {256, 1, 1}) {}
    void bind(engine::KernelBindings& b) override {
        strands = b.buffer<const HairStrandStruct>(engine::ShaderProperty::id("hairStrandsBuffer")).size();
        // The card is read as raw bytes, 64 to a vertex, so the default card of 10 vertices has to
        // arrive as 640 bytes.
        cardVertices = b.buffer<const std::byte>(engine::ShaderProperty::id("cardMesh")).size() / 64;
        cardVerticesCount = b.getInt(engine::ShaderProperty::id("cardMeshVerticesCount"));
    }
    // Nothing to compute: what the test needs has already been noted in bind.
    void execute(const engine::KernelThread&) const override {}

    // Static because the shader makes the kernel instance itself, so the test can reach the values
    // only through the type.
    static inline std::size_t strands = 0;
    static inline std::size_t cardVertices = 0;
    static inline int cardVerticesCount = 0;
};

class StrandKernelBindings : public plumo::test::TestWorld {};

TEST_F(StrandKernelBindings, LayerBindsItsStrandsAndBakedCard) {
    registerComputeShaders(); // the card bake of "MeshBakerFull"
    auto shader = engine::ComputeShader::create(
        engine::ComputeProgram::of<RecordingStrandKernel>(std::string(ShaderID::FUR_RENDERER_CS_NAME)));
    auto layer = layerWithStrands(3);
    // Setting strands does not build their buffer. No update() runs in this test, so the pass call
    // has to do it.
    ASSERT_FALSE(layer->hairStrandsBuffer.isValid());

    layer->passCardMeshPropertiesToComputeShader(0, *shader); // builds the strand buffer and the card first
    ASSERT_TRUE(layer->hairStrandsBuffer.isValid());
    EXPECT_EQ(layer->meshBakerComputeShader, engine::Resources::load<engine::ComputeShader>("MeshBakerFull"));
    // bind runs as part of a dispatch, so the recorded counts are read only after this call.
    shader->dispatch(0, 1, 1, 1);
    EXPECT_EQ(RecordingStrandKernel::strands, 3u);
    EXPECT_EQ(RecordingStrandKernel::cardVertices, 10u);
    EXPECT_EQ(RecordingStrandKernel::cardVerticesCount, 10);
    EXPECT_TRUE(log.entries().empty());
    // Drops the loaded shaders so they do not linger for later tests.
    engine::Resources::clear();
}

// ---- layer lists and cloning ----

TEST(FurContainer, DuplicatedLayerSharesStrandsButNothingElse) {
    FurContainer asset;
    auto layer = layerWithStrands(4);
    layer->clumpsModifiers = {clumpLevel(2)};
    layer->cardMeshProperties.cardSubdivisionsX = 2;
    layer->cardMeshProperties.cardSubdivisionsY = 6;
    layer->verletSimulationSettings = std::make_shared<VerletSimulationSettings>();
    layer->sourceMeshNormalToStrandNormalPercent = 0.3f;
    layer->layerName = "Undercoat";
    asset.layerStrandsList = {layer};
    asset.NeedsUpdate = true;
    // The source gets its buffers first; otherwise the copy's missing buffers would prove nothing.
    asset.update();

    asset.duplicateLayer(0);
    ASSERT_EQ(asset.layerStrandsList.size(), 2u);
    HairStrandLayer& copy = *asset.layerStrandsList[1];
    EXPECT_TRUE(copy.layerHairStrands.sharesArrayWith(layer->layerHairStrands));
    EXPECT_FALSE(copy.hairStrandsBuffer.isValid());
    // Simulation settings, normal blend and name are not carried over, although the source has set
    // all three.
    EXPECT_EQ(copy.verletSimulationSettings, nullptr);
    EXPECT_EQ(copy.sourceMeshNormalToStrandNormalPercent, -1.0f);
    EXPECT_EQ(copy.layerName, "");
    EXPECT_EQ(copy.cardMeshProperties.cardSubdivisionsX, 2);
    // The source's 6 rows do not become the copy's active value. The copy shows 4 and holds the 6
    // in TempSubdivisionsY, while the X count is copied directly.
    EXPECT_EQ(copy.cardMeshProperties.cardSubdivisionsY, 4);
    EXPECT_EQ(copy.cardMeshProperties.TempSubdivisionsY(), 6);
    ASSERT_EQ(copy.clumpsModifiers.size(), 1u);
    ClumpModifierLayer& copiedLevel = *copy.clumpsModifiers[0];
    // The level object is new but its clump array is shared.
    EXPECT_NE(&copiedLevel, layer->clumpsModifiers[0].get());
    EXPECT_TRUE(copiedLevel.clumps.sharesArrayWith(layer->clumpsModifiers[0]->clumps));
    EXPECT_FALSE(copiedLevel.clumpsBuffer.isValid());

    // Replacing or editing the copy leaves the source alone.
    copy.layerHairStrands.set(std::vector<HairStrand>(1));
    copiedLevel.attractionCurve.addKey({0.5f, 9.0f});
    // set() gives the copy an array of its own instead of writing into the shared one, so the
    // source keeps 4 strands. The curve is separate too, so its two keys stay two.
    EXPECT_EQ(layer->layerHairStrands.size(), 4u);
    EXPECT_EQ(layer->clumpsModifiers[0]->attractionCurve.length(), 2);
}

TEST(FurContainer, RemovingReleasesBuffersAndKeepsOrder) {
    FurContainer asset;
    asset.layerStrandsList = {layerWithStrands(1), layerWithStrands(2), layerWithStrands(3)};
    asset.layerStrandsList[1]->clumpsModifiers = {clumpLevel(2), clumpLevel(3)};
    asset.NeedsUpdate = true;
    asset.update();

    // The handle is copied before the removal. Copies refer to the same buffer, so a release made
    // by the container shows through this one.
    const engine::ComputeBuffer removedLevelBuffer =
        asset.layerStrandsList[1]->clumpsModifiers[0]->clumpsBuffer;
    asset.removeClumpModifier(1, 0);
    EXPECT_FALSE(removedLevelBuffer.isValid());
    ASSERT_EQ(asset.layerStrandsList[1]->clumpsModifiers.size(), 1u);
    // The levels were built with 2 and 3 clumps, so a size of 3 shows that the right one went.
    EXPECT_EQ(asset.layerStrandsList[1]->clumpsModifiers[0]->clumps.size(), 3u);

    const engine::ComputeBuffer removed = asset.getLayerStrandsBuffer(1);
    const engine::ComputeBuffer remainingLevel = asset.layerStrandsList[1]->clumpsModifiers[0]->clumpsBuffer;
    // Removing a layer has to release its strand buffer and the buffers of its remaining clump
    // levels.
    asset.removeLayer(1);
    EXPECT_FALSE(removed.isValid());
    EXPECT_FALSE(remainingLevel.isValid());
    ASSERT_EQ(asset.layerStrandsList.size(), 2u);
    EXPECT_EQ(asset.getLayerStrandsCount(0), 1);
    EXPECT_EQ(asset.getLayerStrandsCount(1), 3);

    asset.removeLayer(7); // out of range: nothing
    asset.duplicateLayer(-1);
    // Layer 0 has no clump levels, so index 3 is out of range there.
    asset.removeClumpModifier(0, 3);
    EXPECT_EQ(asset.layerStrandsList.size(), 2u);

    const engine::ComputeBuffer kept = asset.getLayerStrandsBuffer(0);
    asset.disposeBuffers();
    EXPECT_FALSE(kept.isValid());
}

TEST(FurContainer, CardPresetMakesAFullWidthCard) {
    HairStrandLayer layer;
    // The call returns the layer itself, so it can be chained.
    EXPECT_EQ(&layer.setupCardShape(false), &layer);
    EXPECT_EQ(layer.cardMeshProperties.cardSubdivisionsY, 4);
    layer.setupCardShape(true);
    EXPECT_EQ(layer.cardMeshProperties.cardSubdivisionsY, 3);
    EXPECT_FLOAT_EQ(layer.cardMeshProperties.shapeCurve.evaluate(0.0f), 1.0f);
    // A second sample near the tip shows that the width stays at 1 instead of tapering.
    EXPECT_FLOAT_EQ(layer.cardMeshProperties.shapeCurve.evaluate(0.9f), 1.0f);
}

} // namespace
} // namespace PlumoGroomingTool
