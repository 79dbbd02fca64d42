/*
 * Runs MeshBaker on small hand-made meshes and compares the records read back from its buffers
 * with values worked out on the CPU. The baker is built from a game object or straight from a
 * mesh, bakes in its constructor if it has something to bake, and is disposed by hand at the end
 * of a test. For a skinned object the renderer's skin() has to run before a bake of the pose
 * succeeds. The last tests swap in kernels that count their groups, and call the static helpers
 * without any scene.
 */
#include "PlumoGroomingTool/Shader/CardVertex.h"
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/runtime/CardMeshProperties.h"
#include "PlumoGroomingTool/runtime/FurMeshCreator.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "engine/core/GameObject.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/math/Geometry.h"
#include "engine/math/MathUtils.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/resources/Resources.h"
#include "support/TestWorld.h"

#include <array>
#include <atomic>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace PlumoGroomingTool;

namespace {

// An absolute tolerance. Near 256, the largest coordinate used here, neighbouring floats are about
// 3e-5 apart, so it cannot be made much tighter.
constexpr float EPS = 1e-4f;

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float eps = EPS) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

void expectNear(const glm::vec4& actual, const glm::vec4& expected, float eps = EPS) {
    expectNear(glm::vec3(actual), glm::vec3(expected), eps);
    EXPECT_NEAR(actual.w, expected.w, eps);
}

/// Two unit quads facing -z, one at local z = 0 and one at z = 1, with normals, tangents and UVs.
std::shared_ptr<engine::Mesh> twoQuads() {
    auto mesh = std::make_shared<engine::Mesh>("quads");
    std::vector<glm::vec3> vertices;
    for (float z : {0.0f, 1.0f}) {
        vertices.insert(vertices.end(), {{-1, -1, z}, {1, -1, z}, {-1, 1, z}, {1, 1, z}});
    }
    mesh->setVertices(vertices);
    mesh->setNormals(std::vector<glm::vec3>(8, {0, 0, -1}));
    mesh->setTangents(std::vector<glm::vec4>(8, {1, 0, 0, -1}));
    mesh->setUVs(0, std::vector<glm::vec2>(8, {0.5f, 0.5f}));
    mesh->setIndexFormat(engine::IndexFormat::UInt32);
    // The winding agrees with the normals: for the first triangle the edges 0-2 and 0-1 have the
    // cross product (0, 0, -4), which points along -z.
    const std::vector<int> indices{0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7};
    mesh->setTriangles(indices);
    return mesh;
}

/// A strip of `count` vertices along x with every attribute the baker reads.
std::shared_ptr<engine::Mesh> strip(int count) {
    auto mesh = std::make_shared<engine::Mesh>("strip");
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec4> tangents;
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i);
        // The attributes change with the index, so a record written to the wrong slot is noticed.
        // All points lie on one line, which leaves the triangles without area; ray tests that need
        // a hit use twoQuads instead.
        vertices.emplace_back(x, 0.5f * x, -x);
        normals.push_back(glm::normalize(glm::vec3(x, 1.0f, 2.0f)));
        tangents.emplace_back(glm::normalize(glm::vec3(1.0f, -x, 0.0f)), i % 2 == 0 ? 1.0f : -1.0f);
    }
    mesh->setVertices(vertices);
    mesh->setNormals(normals);
    mesh->setTangents(tangents);
    mesh->setUVs(0, std::vector<glm::vec2>(static_cast<std::size_t>(count)));
    mesh->setIndexFormat(engine::IndexFormat::UInt32);
    std::vector<int> indices;
    // Triangles share no vertices, and up to two left-over vertices stay unused: 256 vertices give
    // 85 triangles and one spare.
    for (int i = 0; i + 2 < count; i += 3) {
        indices.insert(indices.end(), {i, i + 1, i + 2});
    }
    mesh->setTriangles(indices);
    return mesh;
}

// Hands out a separate instance on each call, or null if the name is not found.
std::shared_ptr<engine::ComputeShader> loadShader(std::string_view name) {
    auto shader = engine::Resources::load<engine::ComputeShader>(name);
    return shader ? shader->instantiate() : nullptr;
}

class MeshBakerTest : public plumo::test::TestWorld {
protected:
    // Has to come before loadShader, which looks the programs up by name.
    MeshBakerTest() { registerComputeShaders(); }

    /// A static object drawing `mesh`.
    engine::GameObject& staticObject(std::shared_ptr<engine::Mesh> mesh) {
        engine::GameObject& object = engine::GameObject::create("source");
        object.addComponent<engine::MeshFilter>().setSharedMesh(std::move(mesh));
        object.addComponent<engine::MeshRenderer>();
        return object;
    }
};

TEST_F(MeshBakerTest, StaticMeshBakesEveryVertexInLocalSpace) {
    // 257 vertices need a second group; the object's own placement never enters the records.
    auto mesh = strip(257);
    engine::GameObject& object = staticObject(mesh);
    object.transform().setPosition({4, 5, 6});
    object.transform().setRotation(engine::quatFromEuler(10, 20, 30));

    MeshBaker baker(object, loadShader("MeshBaker"), false);
    ASSERT_EQ(baker.stride, MeshBaker::MeshBufferStride);
    ASSERT_EQ(baker.bakedMesh.count(), 257u);
    ASSERT_EQ(baker.bakedMesh.stride(), sizeof(MeshProperties));
    const auto records = baker.bakedMesh.getData<MeshProperties>();
    // The first vertex, the last one of the first group and the only one of the second group,
    // where a wrong group count would leave the record unwritten.
    for (std::size_t i : {std::size_t{0}, std::size_t{255}, std::size_t{256}}) {
        SCOPED_TRACE(i);
        expectNear(records[i].sourceVertex, mesh->vertices()[i]);
        expectNear(records[i].sourceNormal, mesh->normals()[i]);
        expectNear(records[i].sourceTangent, mesh->tangents()[i]);
    }
    EXPECT_TRUE(log.entries().empty());
    // A static mesh is baked once, unless a create-mesh pass asks for it.
    EXPECT_FALSE(baker.bakeSkinnedMesh(false));
    EXPECT_TRUE(baker.bakeSkinnedMesh(true));
    // For a static object the reported position is the object's own; a skinned one reports its
    // root bone instead.
    expectNear(object.transform().position(), baker.getObjectPosition());
    baker.dispose();
}

// The repairs go into the source mesh itself and not just into the records: normals and tangents
// grow to one per vertex, and the UVs are filled with zeros. The log order, normals, UVs,
// tangents, is part of the check.
TEST_F(MeshBakerTest, RepairsMissingAttributesWithOneLineEach) {
    auto mesh = std::make_shared<engine::Mesh>("bare");
    mesh->setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    mesh->setIndexFormat(engine::IndexFormat::UInt32);
    mesh->setTriangles(std::vector<int>{0, 2, 1});

    MeshBaker baker(staticObject(mesh), loadShader("MeshBaker"), false);

    ASSERT_EQ(log.entries().size(), 3u);
    EXPECT_EQ(log.entries()[0].text,
              "Plumo: Source mesh was missing normal. Recalculating and adding Normals.");
    EXPECT_EQ(log.entries()[1].text, "Plumo: Source mesh was missing UVs. Recalculating and adding UVs.");
    EXPECT_EQ(log.entries()[2].text,
              "Plumo: Source mesh was missing normal. Recalculating and adding Tangents.");
    for (const engine::LogEntry& entry : log.entries()) {
        EXPECT_EQ(entry.level, engine::LogLevel::Info);
    }
    EXPECT_EQ(mesh->normals().size(), 3u);
    EXPECT_EQ(mesh->tangents().size(), 3u);
    EXPECT_EQ(mesh->uv(0), std::vector<glm::vec2>(3, glm::vec2(0.0f)));
    // The records carry the recalculated normals.
    expectNear(baker.bakedMesh.getData<MeshProperties>()[1].sourceNormal, mesh->normals()[1]);
    baker.dispose();
}

TEST_F(MeshBakerTest, SixteenBitIndicesBecomeOneThirtyTwoBitSubMeshWithOneLogLine) {
    auto mesh = strip(6);
    // strip() makes a 32-bit mesh, so it is set back to 16 bits here, and the triangles are
    // replaced by two sub-meshes of 3 and 6 indices.
    mesh->setIndexFormat(engine::IndexFormat::UInt16);
    mesh->setSubMeshCount(2);
    mesh->setTriangles(std::vector<int>{0, 1, 2}, 0);
    mesh->setTriangles(std::vector<int>{3, 4, 5, 5, 4, 3}, 1);

    MeshBaker baker(staticObject(mesh), loadShader("MeshBaker"), true);

    EXPECT_EQ(log.count("Plumo automatically changed the Mesh index format to 32. This may force only one "
                        "Material on your Mesh. To avoid this from happening. Please change the import "
                        "settings of your asset to index format 32."),
              1);
    // The strip brings all its attributes, so no repair lines may join the one about the format.
    EXPECT_EQ(log.entries().size(), 1u);
    EXPECT_EQ(mesh->indexFormat(), engine::IndexFormat::UInt32);
    EXPECT_EQ(mesh->subMeshCount(), 1);
    // The sub-meshes are joined in order with their winding kept: the reversed triangle 5, 4, 3
    // stays reversed.
    EXPECT_EQ(mesh->triangles(), (std::vector<int>{0, 1, 2, 3, 4, 5, 5, 4, 3}));
    // The baker uses the mesh's own index buffer and not a copy, so it must not release it.
    EXPECT_EQ(baker.indexBuffer, mesh->getIndexBuffer());

    // A mesh that is already 32-bit is left alone.
    log.clear();
    MeshBaker::setIndexFormat32(*mesh);
    EXPECT_TRUE(log.entries().empty());
    baker.dispose();
}

TEST_F(MeshBakerTest, SkinnedMeshBakesThePoseIntoTheObjectsSpace) {
    // Two bones bend a strip; the renderer object, its root bone and the bones all have placements of their
    // own, so the skinning space, the root bone's space and the object's space all differ.
    engine::GameObject& object = engine::GameObject::create("pet");
    object.transform().setPosition({1, 2, 3});
    object.transform().setRotation(engine::quatFromEuler(0, 40, 0));
    engine::GameObject& root = engine::GameObject::create("root", &object.transform());
    root.transform().setLocalPosition({0.5f, 0, 0});
    root.transform().setLocalRotation(engine::quatFromEuler(15, 0, 5));
    root.transform().setLocalScale(glm::vec3(2.0f));
    engine::GameObject& boneA = engine::GameObject::create("a", &root.transform());
    engine::GameObject& boneB = engine::GameObject::create("b", &root.transform());
    boneB.transform().setLocalPosition({0, 1, 0});

    auto mesh = strip(9);
    std::vector<engine::BoneWeight> weights(9);
    for (std::size_t i = 0; i < weights.size(); ++i) {
        // The weight moves evenly from bone a to bone b: vertex 0 follows a alone, vertex 4 both
        // by half, vertex 8 b alone.
        const float b = static_cast<float>(i) / 8.0f;
        weights[i] = {{0, 1, 0, 0}, {1.0f - b, b, 0, 0}};
    }
    mesh->setBoneWeights(weights);
    auto& skinned = object.addComponent<engine::SkinnedMeshRenderer>();
    skinned.setSharedMesh(mesh);
    skinned.bones = {boneA.transform(), boneB.transform()};
    skinned.rootBone = root.transform();
    // The bind poses are taken before the bones are moved below. In this pose a bone's matrix
    // times its bind pose gives back meshToWorld, so the mesh is undeformed; taken later, they
    // would cancel the bend the test is about.
    const glm::mat4 meshToWorld = object.transform().localToWorldMatrix();
    mesh->setBindposes({boneA.transform().worldToLocalMatrix() * meshToWorld,
                        boneB.transform().worldToLocalMatrix() * meshToWorld});

    MeshBaker baker(object, loadShader("MeshBaker"), false);
    EXPECT_TRUE(baker.isSkinnedMesh());
    // The root bone has an offset from the object, so the two positions cannot be confused.
    expectNear(baker.getObjectPosition(), root.transform().position());
    // Nothing is skinned before the renderer has drawn once.
    EXPECT_FALSE(baker.bakeSkinnedMesh(false));

    boneB.transform().setLocalRotation(engine::quatFromEuler(0, 0, 60));
    boneA.transform().setLocalPosition({0.1f, 0, 0.2f});
    // Skinning must come after the bones have moved and before the bake, which reads the skinned
    // result and not the bones.
    ASSERT_TRUE(skinned.skin());
    ASSERT_TRUE(baker.bakeSkinnedMesh(false));

    const auto records = baker.bakedMesh.getData<MeshProperties>();
    const std::array<glm::mat4, 2> boneMatrices{boneA.transform().localToWorldMatrix() * mesh->bindposes()[0],
                                                boneB.transform().localToWorldMatrix() *
                                                    mesh->bindposes()[1]};
    const glm::mat4 worldToObject = object.transform().worldToLocalMatrix();
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        // Works out the expected pose by hand: the weighted bone matrices take a vertex to world
        // space, and worldToObject brings it back into the space of the records.
        const glm::mat4 skin =
            weights[i].weight[0] * boneMatrices[0] + weights[i].weight[1] * boneMatrices[1];
        const glm::mat4 toObject = worldToObject * skin;
        // A weighted sum of two rotations is in general not a rotation, so directions change
        // length and are normalised afterwards. The tangent's w is a sign and passes through
        // unchanged.
        const glm::mat3 rotation(toObject);
        expectNear(records[i].sourceVertex, glm::vec3(toObject * glm::vec4(mesh->vertices()[i], 1.0f)));
        expectNear(records[i].sourceNormal, glm::normalize(rotation * mesh->normals()[i]));
        const glm::vec4 tangent = mesh->tangents()[i];
        expectNear(records[i].sourceTangent,
                   glm::vec4(glm::normalize(rotation * glm::vec3(tangent)), tangent.w));
    }

    // The create-mesh pass bakes the unskinned mesh as it is.
    ASSERT_TRUE(baker.bakeSkinnedMesh(true));
    // Vertex 8 follows the turned bone alone, so a match with the mesh's own vertex cannot come
    // from the posed bake.
    expectNear(baker.bakedMesh.getData<MeshProperties>()[8].sourceVertex, mesh->vertices()[8]);
    baker.dispose();
}

TEST_F(MeshBakerTest, DeformationVersionAdvancesOnlyWhenTheBakedShapeChanges) {
    engine::GameObject& object = engine::GameObject::create("pet");
    engine::GameObject& root = engine::GameObject::create("root", &object.transform());
    engine::GameObject& bone = engine::GameObject::create("bone", &root.transform());
    auto mesh = strip(6);
    // Every vertex follows bone 0 with full weight, so turning that one bone changes the whole
    // shape.
    mesh->setBoneWeights(std::vector<engine::BoneWeight>(6, {{0, 0, 0, 0}, {1, 0, 0, 0}}));
    mesh->setBindposes({glm::mat4(1.0f)});
    auto& skinned = object.addComponent<engine::SkinnedMeshRenderer>();
    skinned.setSharedMesh(mesh);
    skinned.bones = {bone.transform()};
    skinned.rootBone = root.transform();
    MeshBaker baker(object, loadShader("MeshBaker"), false);
    // The assertions need a function that returns void, and on failure they leave only this
    // lambda, not the test.
    const auto bake = [&] {
        ASSERT_TRUE(skinned.skin());
        ASSERT_TRUE(baker.bakeSkinnedMesh(false));
    };
    bake();
    // Later checks are relative to this value, so the number of bakes during set-up does not
    // matter.
    const std::uint64_t first = baker.deformationVersion();
    bake();
    EXPECT_EQ(baker.deformationVersion(), first); // baked again, the same shape

    // The whole object moves and turns, rig and all: the records in its space stay.
    object.transform().setPosition({3, -1, 2});
    object.transform().setRotation(engine::quatFromEuler(10, 70, 0));
    bake();
    EXPECT_EQ(baker.deformationVersion(), first);

    bone.transform().setLocalRotation(engine::quatFromEuler(0, 0, 30)); // the pose bends
    bake();
    EXPECT_EQ(baker.deformationVersion(), first + 1);
    bake();
    EXPECT_EQ(baker.deformationVersion(), first + 1);

    mesh->setVertices(std::vector<glm::vec3>(6, glm::vec3(1.0f))); // the mesh itself changes
    bake();
    EXPECT_EQ(baker.deformationVersion(), first + 2);
    // Changing from the pose to the unskinned mesh counts as a new shape too, even though neither
    // mesh nor bones were touched.
    ASSERT_TRUE(baker.bakeSkinnedMesh(true)); // the unskinned mesh instead of the pose
    EXPECT_EQ(baker.deformationVersion(), first + 3);
    baker.dispose();
}

TEST_F(MeshBakerTest, RayCastReturnsTheNearestWorldHit) {
    auto mesh = twoQuads();
    engine::GameObject& object = staticObject(mesh);
    object.transform().setPosition({0, 0, 10});
    object.transform().setRotation(engine::quatFromEuler(0, 90, 0));
    MeshBaker baker(object, loadShader("MeshBaker"), false);

    // In world space the quads face -x at x = 0 and x = 1 (local z turned onto world x).
    const auto hit = baker.rayCast(engine::Ray({-5, 0.25f, 10.5f}, {1, 0, 0}));
    ASSERT_TRUE(hit.has_value());
    expectNear(hit->sourceVertex, {0, 0.25f, 10.5f});
    // Hits come back in world space: normal and tangent are turned with the object, and the
    // tangent keeps its w of -1.
    expectNear(hit->sourceNormal, object.transform().transformDirection({0, 0, -1}));
    expectNear(hit->sourceTangent, glm::vec4(object.transform().transformDirection({1, 0, 0}), -1.0f));

    // From between the quads the far one is behind the ray origin.
    const auto inside = baker.rayCast(engine::Ray({0.5f, 0, 10}, {1, 0, 0}));
    ASSERT_TRUE(inside.has_value());
    expectNear(inside->sourceVertex, {1, 0, 10});

    // The first ray passes at height 3, above the quads, which end at 1. The second starts in
    // front of them but points away.
    EXPECT_FALSE(baker.rayCast(engine::Ray({-5, 3, 10}, {1, 0, 0})).has_value());
    EXPECT_FALSE(baker.rayCast(engine::Ray({-5, 0, 10}, {-1, 0, 0})).has_value());
    baker.dispose();
}

// Without a source mesh the constructor must still succeed and leave the buffers unmade. Later
// calls then report failure through false or an empty result.
TEST_F(MeshBakerTest, WithoutSourceMeshNothingIsBakedOrHit) {
    engine::GameObject& object = engine::GameObject::create("empty");
    MeshBaker baker(object, loadShader("MeshBaker"), true);
    EXPECT_FALSE(baker.sourceMesh);
    EXPECT_FALSE(baker.bakedMesh.isValid());
    EXPECT_FALSE(baker.bakeMesh(true));
    EXPECT_FALSE(baker.rayCast(engine::Ray({0, 0, -5}, {0, 0, 1})).has_value());
    EXPECT_FALSE(baker.isSkinnedMesh());
    baker.dispose();
}

TEST_F(MeshBakerTest, DisposeReleasesOwnBuffersAndLeavesTheMeshsIndexBuffer) {
    auto mesh = twoQuads();
    MeshBaker baker(staticObject(mesh), loadShader("MeshBaker"), false);
    // Copies of the handles, taken because the baker's own may be reset by dispose. They show
    // whether the buffers behind them were really released.
    engine::ComputeBuffer baked = baker.bakedMesh;
    engine::ComputeBuffer hits = baker.rayCastHitsBuffer;
    baker.dispose();
    EXPECT_FALSE(baked.isValid());
    EXPECT_FALSE(hits.isValid());
    // The baker gives up its handle to the index buffer while the buffer lives on in the mesh,
    // which others may still be drawing.
    EXPECT_FALSE(baker.indexBuffer.isValid());
    EXPECT_TRUE(mesh->getIndexBuffer().isValid());
}

TEST_F(MeshBakerTest, CardMeshBakesFullCardRecords) {
    CardMeshProperties card;
    card.cardSubdivisionsX = 2;
    auto mesh = FurMeshCreator::CreateHairCard(card);
    // Shader and stride have to match: MeshBakerFull writes whole CardVertex records, with colour
    // and UV, which need the full stride.
    MeshBaker baker(mesh, loadShader("MeshBakerFull"), MeshBaker::FullMeshBufferStride);
    ASSERT_EQ(baker.bakedMesh.count(), static_cast<std::size_t>(mesh->vertexCount()));
    ASSERT_EQ(baker.bakedMesh.stride(), sizeof(CardVertex));
    const auto records = baker.bakedMesh.getData<CardVertex>();
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        expectNear(records[i].position, mesh->vertices()[i]);
        expectNear(records[i].normal, mesh->normals()[i]);
        expectNear(records[i].tangent, mesh->tangents()[i]);
        expectNear(records[i].color, mesh->colors()[i]);
        // UVs are copied without any transformation, so they are compared exactly.
        EXPECT_EQ(records[i].uv, mesh->uv(0)[i]);
    }
    EXPECT_TRUE(log.entries().empty());
    baker.dispose();
}

TEST_F(MeshBakerTest, WithoutVertexBufferTheLastRecordsStay) {
    auto mesh = strip(4);
    MeshBaker baker(mesh, loadShader("MeshBaker"), MeshBaker::MeshBufferStride);
    // Read back before the mesh is cleared, to have something to compare with. A failed bake must
    // neither resize nor overwrite the buffer.
    const auto before = baker.bakedMesh.getData<MeshProperties>();
    // A mesh that lost its vertices has no vertex buffer to bake from.
    mesh->clear();
    EXPECT_FALSE(baker.bakeMesh(false));
    const auto after = baker.bakedMesh.getData<MeshProperties>();
    ASSERT_EQ(after.size(), before.size());
    expectNear(after[3].sourceVertex, before[3].sourceVertex);
    baker.dispose();
}

// The dispatch sizes, seen through a shader whose kernels only count the groups they run.
std::atomic<int> groupsRun{0};

template <unsigned GroupSize>
class GroupCounter : public engine::ComputeKernel {
public:
    GroupCounter() : ComputeKernel("Count", {GroupSize, 1, 1}) {}
    void bind(engine::KernelBindings&) override {}
    void execute(const engine::KernelThread& thread) const override {
        // groupIndex is the thread's index within its group, so just one thread per group adds to
        // the count.
        if (thread.groupIndex == 0) {
            // Groups may run in parallel, hence the atomic. Relaxed order is enough, as nothing
            // but the total is read, after the dispatch.
            groupsRun.fetch_add(1, std::memory_order_relaxed);
        }
    }
};

// The expected counts round up: one bake thread per vertex in groups of 256, one ray thread per
// triangle in groups of 512. So 1600 vertices need 7 groups, and their 533 triangles need 2.
struct DispatchCase {
    int vertices;
    int bakeGroups;
    int rayCastGroups;
};

class MeshBakerDispatchTest : public MeshBakerTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(MeshBakerDispatchTest, OneThreadPerVertexAndPerTriangle) {
    // The bake goes to the first kernel and the ray cast to the second, so the order of the two
    // sizes matters.
    auto shader = engine::ComputeShader::create(
        engine::ComputeProgram::of<GroupCounter<256>, GroupCounter<512>>("MeshBaker"));
    // Reset before the baker is built, since its constructor already dispatches the bake.
    groupsRun = 0;
    MeshBaker baker(staticObject(strip(GetParam().vertices)), shader, false);
    EXPECT_EQ(groupsRun.load(), GetParam().bakeGroups);
    groupsRun = 0;
    // The counting kernel writes no hits, so the result is empty; the call is made for its
    // dispatch.
    EXPECT_FALSE(baker.rayCast(engine::Ray({0, 0, -5}, {0, 0, 1})).has_value());
    EXPECT_EQ(groupsRun.load(), GetParam().rayCastGroups);
    baker.dispose();
}

// 300 vertices make 100 triangles (300 indices): one group of 512 threads.
INSTANTIATE_TEST_SUITE_P(Counts, MeshBakerDispatchTest,
                         ::testing::Values(DispatchCase{1000, 4, 1}, DispatchCase{256, 1, 1},
                                           DispatchCase{257, 2, 1}, DispatchCase{300, 2, 1},
                                           DispatchCase{1600, 7, 2}),
                         [](const auto& testCase) {
                             // A gtest name suffix may hold only letters, digits and underscores,
                             // and must be unique; the vertex counts all differ.
                             return "vertices" + std::to_string(testCase.param.vertices);
                         });

TEST(MeshBakerClosestHit, NearestNonEmptySlotOfTheFirstSix) {
    // The marker goes into the tangent's x and tells which slot was returned, even when two hits
    // are equally far away.
    const auto at = [](float z, float marker) {
        return MeshProperties{{0, 0, z}, {0, 0, -1}, {marker, 0, 0, 1}};
    };
    const glm::vec3 origin{0, 0, 0};
    // A record of zeros stands for a slot without a hit.
    const MeshProperties none = MeshProperties::zero();

    // Distances 5, 3, 3: the first of the two at 3.
    std::array<MeshProperties, 6> equal{at(5, 1), at(3, 2), at(3, 3), none, none, none};
    ASSERT_TRUE(MeshBaker::getClosestHit(origin, equal));
    EXPECT_EQ(MeshBaker::getClosestHit(origin, equal)->sourceTangent.x, 2.0f);

    // An empty first slot means no hit, whatever follows.
    std::array<MeshProperties, 6> emptyFirst{none, at(1, 1), at(2, 2), none, none, none};
    EXPECT_FALSE(MeshBaker::getClosestHit(origin, emptyFirst));

    // Empty slots between hits are skipped, even though the origin is nearer to them.
    std::array<MeshProperties, 6> gaps{at(4, 1), none, at(-2, 2), none, at(2.5f, 3), none};
    // The distances are 4, 2 and 2.5: the hit at z = -2 wins because distance has no sign.
    EXPECT_EQ(MeshBaker::getClosestHit(origin, gaps)->sourceTangent.x, 2.0f);

    // Only the first 6 slots count.
    std::array<MeshProperties, 7> seven{at(4, 1), at(5, 2), none, none, none, none, at(1, 3)};
    // The seventh entry is the nearest at distance 1 but is not looked at, so slot 0 at distance 4
    // wins over slot 1 at 5.
    EXPECT_EQ(MeshBaker::getClosestHit(origin, seven)->sourceTangent.x, 1.0f);
}

TEST(MeshBakerMatrices, CreateTransAndRotationMatrixDropsScale) {
    const glm::quat rotation = engine::quatFromEuler(30, 60, 10);
    // Moves, turns and doubles the size. With the scale argument of one, the result must keep the
    // translation and rotation and lose the factor of 2.
    const glm::mat4 input = glm::translate(glm::mat4(1.0f), {1, 2, 3}) * glm::mat4_cast(rotation) *
                            glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    const glm::mat4 result = MeshBaker::createTransAndRotationMatrix(input, glm::vec3(1.0f));
    const glm::mat4 expected = glm::translate(glm::mat4(1.0f), {1, 2, 3}) * glm::mat4_cast(rotation);
    // Indexing a glm matrix gives a column, so the comparison goes column by column.
    for (int c = 0; c < 4; ++c) {
        expectNear(result[c], expected[c]);
    }
}

} // namespace
