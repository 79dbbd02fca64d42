/*
 * Checks the mesh builders against numbers worked out by hand: the hair card, strand strips, the
 * placement of the fur object, and the export of a fur mesh with bone weights taken from the
 * source mesh. Vertices run strand by strand and layer by layer, and the export and weight checks
 * rely on that order. For the export, the test fills the controller's mesh buffer itself, after
 * createRendererObject and before createProceduralMesh, in place of the strand kernel. The fixture
 * registers the compute shaders and destroys the controller.
 */
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/runtime/CardMeshProperties.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurMeshCreator.h"
#include "PlumoGroomingTool/runtime/MeshBufferData.h"
#include "PlumoGroomingTool/runtime/PlumoRenderersController.h"
#include "engine/core/GameObject.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/math/MathUtils.h"
#include "engine/render/Mesh.h"
#include "engine/resources/Resources.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

using namespace PlumoGroomingTool;

namespace {

// Values that pass through curves or transforms are compared within 1e-5, while those expected to
// come out exact use plain equality.
void expectNear(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Vertices are numbered row by row from the root, so vertex = row × 2 + column on this card. Four
// quads with two triangles each give the 24 indices.
TEST(FurMeshCreatorCard, DefaultCardHasTenVerticesOnTheShapeAndMoveCurves) {
    const CardMeshProperties card;
    const auto mesh = FurMeshCreator::CreateHairCard(card);
    EXPECT_EQ(mesh->name, "Fur Card");
    ASSERT_EQ(mesh->vertexCount(), 10);
    ASSERT_EQ(mesh->indexCount(), 24);
    EXPECT_EQ(mesh->indexFormat(), engine::IndexFormat::UInt32);

    // Vertex 9: tip row (i = 4), right column (j = 1).
    const float tipWidth = card.shapeCurve.evaluate(1.0f);
    expectNear(mesh->vertices()[9], {0, 0.12f, tipWidth * 0.095f});
    // The first UV set is the second one halved: (1, 1) becomes (0.5, 0.5) here.
    EXPECT_EQ(mesh->uv(0)[9], glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(mesh->uv(1)[9], glm::vec2(1, 1));
    // Red holds the movement at that height and green the row number, 4 at the tip.
    EXPECT_EQ(mesh->colors()[9], glm::vec4(card.moveCurve.evaluate(1.0f), 4, 0, 1));

    // Vertex 2: row 1 at y = 0.25, left column, centred width at that height.
    const float width = FurMeshCreator::getWidthMultiplier(0.25f, card);
    // A quarter of the card length: 0.25 × 0.12 = 0.03. The left column takes the negative half
    // width.
    expectNear(mesh->vertices()[2], {0, 0.03f, width * -0.095f});
    EXPECT_EQ(mesh->uv(0)[2], glm::vec2(0.0f, 0.125f));
    EXPECT_EQ(mesh->colors()[2], glm::vec4(card.moveCurve.evaluate(0.25f), 1, 0, 1));

    // The root row never moves.
    EXPECT_EQ(mesh->colors()[0], glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(mesh->colors()[1], glm::vec4(0, 0, 0, 1));

    const std::vector<int> triangles = mesh->triangles();
    // A quad whose lower left vertex is a gives (a, a + 2, a + 1) and (a + 1, a + 2, a + 3). The
    // first quad has a = 0, the last a = 6.
    EXPECT_EQ(std::vector<int>(triangles.begin(), triangles.begin() + 6),
              (std::vector<int>{0, 2, 1, 1, 2, 3}));
    EXPECT_EQ(std::vector<int>(triangles.end() - 6, triangles.end()), (std::vector<int>{6, 8, 7, 7, 8, 9}));
    EXPECT_EQ(mesh->normals().size(), 10u);
    EXPECT_EQ(mesh->tangents().size(), 10u);
}

TEST(FurMeshCreatorCard, WideCardOfOneRow) {
    CardMeshProperties card;
    card.cardSubdivisionsX = 2;
    card.cardSubdivisionsY = 1;
    const auto mesh = FurMeshCreator::CreateHairCard(card);
    ASSERT_EQ(mesh->vertexCount(), 6);
    // With three columns the row above starts 3 vertices later, so the first quad joins 0 and 1 to
    // 3 and 4, and the second joins 1 and 2 to 4 and 5.
    EXPECT_EQ(mesh->triangles(), (std::vector<int>{0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5}));
    const float rootWidth = card.shapeCurve.evaluate(0.0f);
    // The middle column lies on the card's centre line, so its offset is 0 whatever the width.
    expectNear(mesh->vertices()[1], {0, 0, 0});
    expectNear(mesh->vertices()[2], {0, 0, rootWidth * 0.095f});
    EXPECT_EQ(mesh->uv(0)[4], glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(mesh->uv(1)[4], glm::vec2(0.5f, 1.0f));
}

TEST(FurMeshCreatorStrips, TwoTrianglesPerSegmentAndNoneAcrossStrands) {
    // The arguments are points per strand and strand count. Each point has two vertices, so a
    // strand of 3 points uses 6, and the second strand starts at 6 with no triangle joining it to
    // vertex 5.
    EXPECT_EQ(FurMeshCreator::generateTriangleIndicesForStrands(3, 2),
              (std::vector<int>{0, 2, 1, 2, 3, 1, 2, 4, 3, 4, 5, 3, 6, 8, 7, 8, 9, 7, 8, 10, 9, 10, 11, 9}));
    // A single point forms no segment, so five such strands still give no triangles.
    EXPECT_TRUE(FurMeshCreator::generateTriangleIndicesForStrands(1, 5).empty());
    EXPECT_TRUE(FurMeshCreator::generateTriangleIndicesForStrands(4, 0).empty());
}

class FurMeshCreatorTest : public plumo::test::TestWorld {
protected:
    FurMeshCreatorTest() { registerComputeShaders(); }
    // The derived destructor runs before that of TestWorld, so the controller is destroyed while
    // the test world still exists.
    ~FurMeshCreatorTest() override { controller.destroy(); }

    PlumoRenderersController controller;
};

TEST_F(FurMeshCreatorTest, FurObjectNameAndPlacement) {
    engine::GameObject& pet = engine::GameObject::create("Dog");
    pet.transform().setPosition({1, 2, 3});
    pet.transform().setRotation(engine::quatFromEuler(0, 45, 0));
    pet.transform().setLocalScale({2, 2, 2});
    EXPECT_EQ(FurMeshCreator::getFurObjectName(pet), "DogFur");

    engine::GameObject& shelf = engine::GameObject::create("Shelf");
    shelf.transform().setPosition({-4, 0, 0});
    engine::GameObject& fur = engine::GameObject::create("DogFur");
    // With a parent given, the fur hangs under the shelf but keeps the pet's world pose, so the
    // shelf's offset of -4 must not show in its position.
    FurMeshCreator::setParentAndTransform(pet, &shelf.transform(), fur);
    EXPECT_EQ(fur.transform().parent(), &shelf.transform());
    expectNear(fur.transform().position(), {1, 2, 3});
    // A quaternion and its negative describe the same rotation, hence the absolute value of the
    // dot product.
    EXPECT_NEAR(glm::abs(glm::dot(fur.transform().rotation(), pet.transform().rotation())), 1.0f, 1e-5f);
    EXPECT_EQ(fur.transform().localScale(), glm::vec3(2, 2, 2));

    // Without a parent the fur becomes a child of the pet itself. Its local pose must be reset, or
    // the pet's transform would be applied twice.
    FurMeshCreator::setParentAndTransform(pet, nullptr, fur);
    EXPECT_EQ(fur.transform().parent(), &pet.transform());
    EXPECT_EQ(fur.transform().localPosition(), glm::vec3(0.0f));
    EXPECT_EQ(fur.transform().localRotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(fur.transform().localScale(), glm::vec3(1.0f));
}

TEST_F(FurMeshCreatorTest, ExportCopiesTheFurMeshAndKeepsBoneWeights) {
    // The source: two triangles, each corner with its own bone.
    engine::Mesh source("source");
    source.setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}});
    std::vector<engine::BoneWeight> sourceWeights;
    // Vertex v is tied fully to bone v, so the bone in a resulting weight names the corner it was
    // taken from.
    for (int v = 0; v < 6; ++v) {
        sourceWeights.push_back({{v, 0, 0, 0}, {1, 0, 0, 0}});
    }
    source.setBoneWeights(sourceWeights);

    // Layer 0: two strands on the default card (10 vertices); layer 1 without strands; layer 2: one strand
    // on a card of 2 × 1 quads (6 vertices). The fur mesh has 26 vertices.
    FurContainer fur;
    // The three components are vertex indices into the source mesh, stored as floats.
    const auto strandOn = [](glm::vec3 triangle) {
        HairStrand strand;
        strand.triangles = triangle;
        return strand;
    };
    for (int l = 0; l < 3; ++l) {
        fur.layerStrandsList.push_back(std::make_shared<HairStrandLayer>());
    }
    fur.layerStrandsList[0]->layerHairStrands.set({strandOn({0, 1, 2}), strandOn({3, 4, 5})});
    fur.layerStrandsList[2]->layerHairStrands.set({strandOn({5, 4, 3})});
    fur.layerStrandsList[2]->cardMeshProperties.cardSubdivisionsX = 2;
    fur.layerStrandsList[2]->cardMeshProperties.cardSubdivisionsY = 1;
    fur.recreateHairStrandsBuffers();

    // What the strand kernel would have written: strand 0 rises from corner 2, strand 1 from corner 4 and the
    // last strand from corner 3.
    std::vector<MeshBufferData> written(26);
    for (std::size_t i = 0; i < written.size(); ++i) {
        const glm::vec3 root = i < 10 ? glm::vec3(0, 1, 0) : i < 20 ? glm::vec3(6, 0, 0) : glm::vec3(5, 0, 0);
        const auto f = static_cast<float>(i);
        // The offset runs along z while the source triangles lie in z = 0. It adds equally to the
        // squared distance of every corner, so the nearest corner stays the same along the whole
        // strand.
        written[i] = {root + glm::vec3(0, 0, 0.01f * f),
                      {0, 0, 1},
                      {1, 0, 0, -1},
                      {f, 1, 0, 1},
                      {f, 0},
                      {0, f},
                      {f, f},
                      {-f, f}};
    }
    std::vector<int> indices;
    // The last triangle is {21, 23, 22}. Vertices 24 and 25 belong to none, yet the export has to
    // keep all 26.
    for (int i = 0; i + 2 < 26; i += 3) {
        indices.insert(indices.end(), {i, i + 2, i + 1});
    }
    // Has to come before setData, which writes into the controller's mesh buffer.
    controller.createRendererObject(false, true, nullptr, 26, indices);
    controller.hairMeshBuffer.setData(written);

    const auto exported = FurMeshCreator::createProceduralMesh(controller);
    ASSERT_TRUE(exported);
    ASSERT_EQ(exported->vertexCount(), 26);
    EXPECT_EQ(exported->indexFormat(), engine::IndexFormat::UInt32);
    EXPECT_EQ(exported->triangles(), indices);
    // One vertex from each of the three strands, the last being the final vertex of the mesh.
    for (std::size_t i : {std::size_t{0}, std::size_t{13}, std::size_t{25}}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(exported->vertices()[i], written[i].vertices);
        EXPECT_EQ(exported->normals()[i], written[i].normals);
        EXPECT_EQ(exported->tangents()[i], written[i].tangents);
        EXPECT_EQ(exported->colors()[i], written[i].colors);
        EXPECT_EQ(exported->uv(0)[i], written[i].uv1);
        EXPECT_EQ(exported->uv(1)[i], written[i].uv2);
        EXPECT_EQ(exported->uv(2)[i], written[i].uv3);
        EXPECT_EQ(exported->uv(3)[i], written[i].uv4);
    }

    const auto weights = FurMeshCreator::createBoneWeights(fur, source, *exported);
    ASSERT_EQ(weights.size(), 26u);
    exported->setBoneWeights(weights);
    const auto& kept = exported->boneWeights();
    ASSERT_EQ(kept.size(), 26u);
    // The first and last vertex of each block are checked: 0 to 9, 10 to 19 and 20 to 25. The
    // third block starts at 20 because the empty layer takes no vertices.
    EXPECT_EQ(kept[0], sourceWeights[2]);
    EXPECT_EQ(kept[9], sourceWeights[2]);
    EXPECT_EQ(kept[10], sourceWeights[4]);
    EXPECT_EQ(kept[19], sourceWeights[4]);
    EXPECT_EQ(kept[20], sourceWeights[3]);
    EXPECT_EQ(kept[25], sourceWeights[3]);

    // A source without bone weights gives none.
    source.setBoneWeights({});
    EXPECT_TRUE(FurMeshCreator::createBoneWeights(fur, source, *exported).empty());
    fur.disposeBuffers();
}

TEST_F(FurMeshCreatorTest, ClosestBoneWeightTakesTheFirstCornerOnATie) {
    HairStrandLayer layer;
    HairStrand strand;
    // The corners are listed out of numeric order, so the first corner and the lowest index are
    // different vertices.
    strand.triangles = {2, 0, 1};
    layer.layerHairStrands.set({strand});
    const std::vector<glm::vec3> vertices{{-1, 0, 0}, {0, 5, 0}, {1, 0, 0}};
    const std::vector<engine::BoneWeight> weights{
        {{0, 0, 0, 0}, {1, 0, 0, 0}}, {{1, 0, 0, 0}, {1, 0, 0, 0}}, {{2, 0, 0, 0}, {1, 0, 0, 0}}};
    // (0, 0, 0) is as far from vertex 2 as from vertex 0: the triangle's first corner (vertex 2) wins.
    EXPECT_EQ(FurMeshCreator::cetClosestBoneWeight(layer, 0, vertices, weights, {0, 0, 0}), weights[2]);
    // Vertex 1 is 1 unit away and the other two about 4.1, so the nearest wins over the first
    // corner.
    EXPECT_EQ(FurMeshCreator::cetClosestBoneWeight(layer, 0, vertices, weights, {0, 4, 0}), weights[1]);
    // A strand that does not exist has no bones.
    EXPECT_EQ(FurMeshCreator::cetClosestBoneWeight(layer, 3, vertices, weights, {0, 0, 0}),
              engine::BoneWeight{});
}

TEST_F(FurMeshCreatorTest, ExportWithoutFurMeshOrShaderFails) {
    EXPECT_FALSE(FurMeshCreator::createProceduralMesh(controller));
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "Plumo error: There is no fur mesh to export."));

    // With a fur mesh in place the export gets past the first failure and reaches the shader
    // lookup.
    controller.createRendererObject(false, true, nullptr, 3, std::vector<int>{0, 1, 2});
    engine::Resources::remove<engine::ComputeShader>("MeshBufferToNativeCode");
    EXPECT_FALSE(FurMeshCreator::createProceduralMesh(controller));
    EXPECT_TRUE(
        log.contains(engine::LogLevel::Error,
                     "Plumo error: The compute shader MeshBufferToNativeCode is missing; the fur cannot "
                     "be exported."));
    // Puts the removed shader back into the shared resources.
    registerComputeShaders();
}

} // namespace
