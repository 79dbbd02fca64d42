/*
 * Checks the glTF loader against small models assembled in memory, with expected values worked out
 * by hand. Builder functions make a valid model as JSON plus binary data, and the tests pass it to
 * the loader as bytes or through files in a temporary directory, then inspect the decoded model
 * and the objects instantiated from it. The same change of space runs through the whole set: x is
 * negated, which also reverses triangle winding and the sense of some rotations. The second half
 * changes one valid model in many ways and expects a specific reason for each refusal, and it
 * covers nesting, binary headers and file size limits.
 */
#include "GltfBuilder.h"
#include "TestImages.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/assets/GltfLoader.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/storage/AtomicFile.h"
#include "support/TestWorld.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

using namespace engine;
using ::testing::HasSubstr;
using json = nlohmann::json;

namespace {

// Wide enough for the rounding of float matrices and quaternions, far below the differences a
// wrong sign or axis would make.
constexpr float kEpsilon = 1e-5f;

// A NaN in either vector also fails, because a comparison with NaN is false. The components are
// printed, since the distance alone would not show which axis is wrong.
void expectNear(const glm::vec3& actual, const glm::vec3& expected) {
    EXPECT_LT(glm::length(actual - expected), kEpsilon)
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
}

// The four-component form serves colours, tangents and bone weights.
void expectNear(const glm::vec4& actual, const glm::vec4& expected) {
    EXPECT_LT(glm::length(actual - expected), kEpsilon);
}

class GltfLoaderTest : public plumo::test::TestWorld {
protected:
    // GoogleTest makes a new fixture for each test, so the directory is a member and files are not
    // carried over from one test to the next.
    plumo::test::TempDir dir;
};

/// A quad facing the model's front (+z in glTF) with every attribute, and a strip without normals behind
/// it; two nodes place the mesh, one by translation, rotation and scale, one by the same matrix.
GltfBuilder texturedQuad() {
    // Both primitives go into one mesh on purpose: the tests can then see how vertices are joined
    // and how gaps in the second one are filled. The accessor numbers returned by the builder are
    // what the JSON refers to.
    GltfBuilder b;
    // glTF positions: the model's right is -x, so the image reads left to right along +x seen from the front.
    const int positions = b.floats({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, "VEC3");
    const int normals = b.floats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3");
    const int tangents = b.floats({1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1}, "VEC4");
    // In glTF v runs downwards, so the lower left corner, vertex 0, has v = 1.
    const int uv0 = b.floats({0, 1, 1, 1, 1, 0, 0, 0}, "VEC2");
    // Stored as normalised shorts, where 65535 stands for 1: the first two pairs are (1, 0) and
    // (0, 1). This exercises integer conversion next to the float coordinates above.
    const int uv1 = b.accessor(std::vector<std::uint16_t>{65535, 0, 0, 65535, 0, 0, 65535, 65535}, "VEC2",
                               GltfBuilder::kUnsignedShort, true);
    // Normalised bytes: the 51 in the first colour is 51 / 255 = 0.2, which the test expects back
    // as blue.
    const int colors = b.accessor(
        std::vector<std::uint8_t>{255, 0, 51, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 0}, "VEC4",
        GltfBuilder::kUnsignedByte, true);
    const int indices = b.indices({0, 1, 2, 0, 2, 3});
    const int strip = b.floats({0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1}, "VEC3");
    json quad = {{"attributes",
                  {{"POSITION", positions},
                   {"NORMAL", normals},
                   {"TANGENT", tangents},
                   {"TEXCOORD_0", uv0},
                   {"TEXCOORD_1", uv1},
                   {"COLOR_0", colors}}},
                 {"indices", indices},
                 {"material", 0}};
    // Mode 5 is a triangle strip in glTF. It has no indices, normals, colours or material, so the
    // loader has to supply all of these. Its four vertices make the triangles 0 1 2 and 1 3 2.
    json back = {{"attributes", {{"POSITION", strip}}}, {"mode", 5}};
    b.json["meshes"] = json::array({{{"name", "Panel"}, {"primitives", json::array({quad, back})}}});
    b.json["materials"] =
        json::array({{{"name", "Paint"},
                      {"pbrMetallicRoughness",
                       {{"baseColorFactor", {0.5, 0.25, 1.0, 1.0}}, {"baseColorTexture", {{"index", 0}}}}},
                      {"alphaMode", "BLEND"},
                      {"doubleSided", true}}});
    b.json["textures"] = json::array({{{"source", 0}, {"sampler", 0}}});
    // The sampler codes are the OpenGL ones for nearest filtering and clamping to the edge; the
    // test expects them as point filtering and clamp.
    b.json["samplers"] = json::array({{{"magFilter", 9728}, {"wrapS", 33071}, {"wrapT", 33071}}});
    // The image travels inside the JSON as a data URI, so this model can be decoded from bytes
    // without a directory.
    b.json["images"] = json::array(
        {{{"name", "swatch"}, {"uri", "data:image/png;base64," + GltfBuilder::base64(kTinyPng)}}});
    // 90 degrees about +y turns the model's front (+z) towards glTF +x, the model's left.
    const double h = std::sqrt(0.5);
    // A quaternion holds the sine and cosine of half the angle, in the order x, y, z, w. For 90
    // degrees both are the square root of one half.
    json trs = {{"name", "Quad"},
                {"mesh", 0},
                {"translation", {1, 2, 3}},
                {"rotation", {0, h, 0, h}},
                {"scale", {2, 2, 2}}};
    // The matrix is listed column by column. Its first column (0, 0, -2) is where the x axis goes
    // after the quarter turn and the scale of 2, and the last one holds the translation (1, 2, 3).
    json matrix = {
        {"name", "QuadByMatrix"}, {"mesh", 0}, {"matrix", {0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 1, 2, 3, 1}}};
    b.json["nodes"] = json::array({trs, matrix});
    // Both nodes are roots of the scene, so the instance has two children directly under its root
    // object.
    b.json["scenes"] = json::array({{{"nodes", {0, 1}}}});
    return b;
}

// Follows one model through decoding and instantiation: vertex data first, then materials and
// texture, then node placement, then the objects in the scene.
TEST_F(GltfLoaderTest, StaticMeshesArriveInOurSpaceWithTheirMaterials) {
    const auto bytes = texturedQuad().gltfBytes();
    auto result = GltfLoader::decode(bytes, "panel");
    ASSERT_TRUE(result) << result.error();
    const GltfModel& model = result.value();
    ASSERT_EQ(model.meshes.size(), 1u);
    const Mesh& mesh = *model.meshes[0].mesh;
    EXPECT_EQ(mesh.name, "Panel");
    // The two primitives have four vertices each. They share one vertex list and keep a submesh
    // apiece, so the indices of the second start at 4.
    ASSERT_EQ(mesh.vertexCount(), 8);
    ASSERT_EQ(mesh.subMeshCount(), 2);

    // x is negated, triangles are rewound, v is turned over.
    expectNear(mesh.vertices()[1], {-1, 0, 0});
    // Negating x mirrors the mesh, which would turn the front faces away. Swapping the last two
    // corners undoes that: 0 1 2 becomes 0 2 1.
    EXPECT_EQ(mesh.getIndices(0), (std::vector<int>{0, 2, 1, 0, 3, 2}));
    // The strip becomes a plain triangle list: 0 1 2 and 1 3 2 are rewound to 0 2 1 and 1 2 3,
    // then moved up by the four vertices of the quad.
    EXPECT_EQ(mesh.getIndices(1), (std::vector<int>{4, 6, 5, 5, 6, 7}));
    // The stored (0, 1) becomes (0, 0), since v is replaced by 1 - v.
    EXPECT_EQ(mesh.uv(0)[0], glm::vec2(0, 0));
    EXPECT_EQ(mesh.uv(0)[2], glm::vec2(1, 1));
    EXPECT_EQ(mesh.uv(1)[0], glm::vec2(1, 1));
    EXPECT_EQ(mesh.uv(1)[1], glm::vec2(0, 0));
    expectNear(mesh.colors()[0], {1, 0, 0.2f, 1});
    EXPECT_EQ(mesh.colors()[4], glm::vec4(1)) << "a primitive without colours is white";
    // The tangent (1, 0, 0) is mirrored like a position, and w changes sign because mirroring
    // reverses the handedness of the normal, tangent and bitangent.
    expectNear(mesh.tangents()[0], {-1, 0, 0, -1});

    // The converted data agrees with what our own conventions compute: front faces, normals and tangents.
    auto recalculated = mesh.copy();
    // Works on a copy, so the loaded normals and tangents are still there to compare with.
    recalculated->recalculateNormals();
    recalculated->recalculateTangents();
    // The first four vertices belong to the quad, whose normals and tangents came from the model
    // itself.
    for (int v = 0; v < 4; ++v) {
        expectNear(mesh.normals()[static_cast<std::size_t>(v)], {0, 0, 1});
        expectNear(recalculated->normals()[static_cast<std::size_t>(v)], {0, 0, 1});
        expectNear(recalculated->tangents()[static_cast<std::size_t>(v)],
                   mesh.tangents()[static_cast<std::size_t>(v)]);
    }
    for (int v = 4; v < 8; ++v) {
        expectNear(mesh.normals()[static_cast<std::size_t>(v)],
                   {0, 0, 1}); // strip: calculated, facing the front
    }

    const auto& materials = model.meshes[0].materials;
    // The list has one material for each submesh, including the one whose primitive named none.
    ASSERT_EQ(materials.size(), 2u);
    const Material& paint = *materials[0];
    EXPECT_EQ(paint.name, "Paint");
    EXPECT_EQ(paint.shaderName(), Material::kLit);
    EXPECT_EQ(paint.color(), glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(paint.blendMode, BlendMode::AlphaBlend);
    EXPECT_TRUE(paint.doubleSided);
    ASSERT_EQ(model.textures.size(), 1u);
    // Compares pointers: the material must share the model's texture and not hold a second one.
    EXPECT_EQ(paint.mainTexture(), model.textures[0]);
    const Texture2D& texture = *model.textures[0];
    EXPECT_EQ(texture.name, "swatch");
    EXPECT_EQ(texture.getPixel(0, 1), glm::vec4(1, 0, 0, 1)) << "the image's top row is the last texture row";
    EXPECT_EQ(texture.wrapMode, TextureWrapMode::Clamp);
    EXPECT_EQ(texture.filterMode, FilterMode::Point);
    // The strip names no material, so it gets a white one called "Default".
    EXPECT_EQ(materials[1]->name, "Default");
    EXPECT_EQ(materials[1]->color(), glm::vec4(1));

    // Placement: the same by TRS and by matrix; the model's front turns to its left, our -x.
    ASSERT_EQ(model.nodes.size(), 2u);
    // One loop serves both nodes, because the quaternion and the matrix describe the same
    // placement and must decode to the same values.
    for (const GltfModel::Node& node : model.nodes) {
        SCOPED_TRACE(node.name);
        expectNear(node.position, {-1, 2, 3});
        expectNear(node.scale, {2, 2, 2});
        // The front turns to +x in glTF, which is -x here. Checking the right axis as well fixes
        // the whole rotation, since a turn about the front axis would pass the first check alone.
        expectNear(node.rotation * glm::vec3(0, 0, 1), {-1, 0, 0});
        expectNear(node.rotation * glm::vec3(1, 0, 0), {0, 0, 1});
    }

    GameObject& root = model.instantiate();
    // The root takes the name given to `decode`; the mesh, material and node names come from the
    // model's JSON.
    EXPECT_EQ(root.name(), "panel");
    ASSERT_EQ(root.transform().childCount(), 2);
    Transform* quad = root.transform().find("Quad");
    ASSERT_NE(quad, nullptr);
    expectNear(quad->forward(), {-1, 0, 0});
    ASSERT_NE(quad->getComponent<MeshFilter>(), nullptr);
    // The instance refers to the model's own mesh, so the data is not duplicated when it is placed
    // in the scene.
    EXPECT_EQ(quad->getComponent<MeshFilter>()->sharedMesh(), model.meshes[0].mesh);
    ASSERT_NE(quad->getComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(quad->getComponent<MeshRenderer>()->sharedMaterials(), materials);
}

/// Two bones in a chain under an armature, a body skinned to them with a morph target, as a .glb.
GltfBuilder twoBoneRig() {
    // The numbers are chosen so that the skinned result can be worked out by hand: upright bones
    // without rotation, and one vertex shared between both of them.
    GltfBuilder b;
    const int positions = b.floats({0.5f, 0, 0, 0.5f, 1, 0, 0.5f, 2, 0, -0.5f, 2, 0}, "VEC3");
    // These are positions in the skin's joint list, not node numbers: 1 means the second joint,
    // which is node 2.
    const int joints = b.accessor(std::vector<std::uint8_t>{0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                                  "VEC4", GltfBuilder::kUnsignedByte);
    // Two weights of 128 are 0.50196 each after division by 255 and add up to slightly more than
    // 1. The test expects exactly half each, so the loader has to bring the sum back to 1.
    const int weights =
        b.accessor(std::vector<std::uint8_t>{255, 0, 0, 0, 128, 128, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0},
                   "VEC4", GltfBuilder::kUnsignedByte, true);
    const int indices = b.indices({0, 1, 2, 1, 3, 2});
    // The morph target stores offsets from the base positions: vertex 2 moves by (1, 0, 1) and
    // vertex 3 by (0, 0, 1).
    const int smile = b.floats({0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1}, "VEC3");
    const glm::mat4 ibm0(1.0f);
    // The inverse of the bone's place in the pose: Bone1 stands at (0.5, 1, 0), so the matrix
    // moves by the opposite.
    const glm::mat4 ibm1 = glm::translate(glm::mat4(1.0f), glm::vec3(-0.5f, -1, 0));
    std::vector<float> matrices;
    for (const glm::mat4& m : {ibm0, ibm1}) {
        for (int k = 0; k < 16; ++k) {
            // Both glm and glTF keep matrices by column, so the column is the first subscript.
            // Element 13 is `m[3][1]`, the y translation.
            matrices.push_back(m[k / 4][k % 4]);
        }
    }
    const int bindMatrices = b.floats(matrices, "MAT4");
    json primitive = {{"attributes", {{"POSITION", positions}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}}},
                      {"indices", indices},
                      {"targets", json::array({{{"POSITION", smile}}})}};
    // The default weight of 0.25 applies to the whole mesh. Target names have no field of their
    // own in glTF and by convention stand in the extras.
    b.json["meshes"] = json::array({{{"name", "Body"},
                                     {"primitives", json::array({primitive})},
                                     {"weights", {0.25}},
                                     {"extras", {{"targetNames", {"Smile"}}}}}});
    b.json["skins"] = json::array({{{"joints", {1, 2}}, {"inverseBindMatrices", bindMatrices}}});
    // The order in the list gives the node numbers: 0 is the armature, 1 and 2 the bones, 3 the
    // body. The skin's joints and the children refer to them.
    b.json["nodes"] = json::array({{{"name", "Armature"}, {"children", {1, 3}}},
                                   {{"name", "Bone0"}, {"children", {2}}},
                                   {{"name", "Bone1"}, {"translation", {0.5, 1, 0}}},
                                   {{"name", "Body"}, {"mesh", 0}, {"skin", 0}}});
    b.json["scenes"] = json::array({{{"nodes", {0}}}});
    return b;
}

// Goes through a file on disk instead of bytes in memory, so reading the binary container is
// covered along with the skin.
TEST_F(GltfLoaderTest, SkinnedTwoBoneMeshWithAMorphTargetFromAGlb) {
    ASSERT_TRUE(AtomicFile::write(dir.path() / "rig.glb", twoBoneRig().glb()));
    auto result = GltfLoader::load(dir.path() / "rig.glb");
    ASSERT_TRUE(result) << result.error();
    const GltfModel& model = result.value();
    ASSERT_EQ(model.skins.size(), 1u);
    EXPECT_EQ(model.skins[0].joints, (std::vector<int>{1, 2}));
    EXPECT_EQ(model.skins[0].rootBone, 1) << "the joint that is the ancestor of the other";

    const Mesh& mesh = *model.meshes[0].mesh;
    ASSERT_EQ(mesh.bindposes().size(), 2u);
    // The translation's x changes sign, from -0.5 to 0.5. The comparison can be exact because
    // these values have exact float forms.
    EXPECT_EQ(mesh.bindposes()[1], glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, -1, 0)));
    ASSERT_EQ(mesh.boneWeights().size(), 4u);
    EXPECT_EQ(mesh.boneWeights()[1].boneIndex, glm::ivec4(0, 1, 0, 0));
    expectNear(mesh.boneWeights()[1].weight, {0.5f, 0.5f, 0, 0});
    ASSERT_EQ(mesh.blendShapeCount(), 1);
    EXPECT_EQ(mesh.blendShapes()[0].name, "Smile");
    // Offsets are mirrored in x just like positions: (1, 0, 1) becomes (-1, 0, 1).
    expectNear(mesh.blendShapes()[0].frames[0].deltaVertices[2], {-1, 0, 1});

    GameObject& root = model.instantiate();
    // The name comes from the file name without its extension.
    EXPECT_EQ(root.name(), "rig");
    Transform& armature = *root.transform().find("Armature");
    Transform& bone0 = *armature.find("Bone0");
    Transform& bone1 = *bone0.find("Bone1");
    expectNear(bone1.localPosition(), {-0.5f, 1, 0});
    auto* renderer = armature.find("Body")->getComponent<SkinnedMeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_EQ(renderer->bones.size(), 2u);
    // The renderer's bones must be the transforms of this very instance, in the order of the
    // skin's joints, because the vertices refer to them by position.
    EXPECT_EQ(renderer->bones[0].get(), &bone0);
    EXPECT_EQ(renderer->bones[1].get(), &bone1);
    EXPECT_EQ(renderer->rootBone.get(), &bone0);
    // Blend shape weights run from 0 to 100 here, so the 0.25 of the model becomes 25.
    EXPECT_FLOAT_EQ(renderer->getBlendShapeWeight(0), 25.0f);

    // Bind pose: the vertices as stored plus a quarter of the smile. Then the second bone turns.
    Mesh baked;
    ASSERT_TRUE(renderer->bakeMesh(baked));
    // Vertex 2 is stored as (0.5, 2, 0) and becomes (-0.5, 2, 0). A quarter of the offset (-1, 0,
    // 1) takes it to (-0.75, 2, 0.25).
    expectNear(baked.vertices()[2], {-0.75f, 2, 0.25f});
    bone1.setLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    ASSERT_TRUE(renderer->bakeMesh(baked));
    // Vertex 0 hangs on the first bone alone and has no offset, so turning the second bone leaves
    // it in place.
    expectNear(baked.vertices()[0], {-0.5f, 0, 0});
    // Relative to the second bone at (-0.5, 1, 0) the vertex lies at (-0.25, 1, 0.25). The quarter
    // turn takes that to (-1, -0.25, 0.25), and adding the bone's position gives the result.
    expectNear(baked.vertices()[2], {-1.5f, 0.75f, 0.25f});
}

/// glTF-space matrices of the rotated-root rig below.
glm::mat4 trs(glm::vec3 t, float degreesAboutZ = 0.0f, float scale = 1.0f) {
    // The product applies from right to left: a point is scaled, then turned, then moved, which is
    // the order glTF sets for a node's own transform.
    return glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), t), glm::radians(degreesAboutZ), {0, 0, 1}),
                      glm::vec3(scale));
}
// These matrices repeat the node values written in `rotatedRootRig`, so a change there has to be
// made here as well. Each is built from the one before it, so the order of the definitions
// matters.
const glm::mat4 kArmature = trs({2, 0, 0}, 0.0f, 0.5f);
const glm::mat4 kRootBind = kArmature * trs({0.5f, 0.2f, 0}, 40.0f);
const glm::mat4 kTipBind = kRootBind * trs({0, 1, 0});
/// Vertices in the root joint's space: two on the root joint, two on the tip joint.
const glm::vec3 kRigLocal[] = {{0.25f, 0, 0}, {-0.25f, 0.5f, 0}, {0.25f, 1.5f, 0}, {-0.25f, 1.5f, 0}};

// The fourth component of 1 makes the translation apply.
glm::vec3 point(const glm::mat4& m, glm::vec3 p) {
    return glm::vec3(m * glm::vec4(p, 1.0f));
}
// The change of space for positions, written out on its own, so expected values can be computed in
// glTF terms and converted at the end.
glm::vec3 ours(glm::vec3 gltf) {
    return {-gltf.x, gltf.y, gltf.z};
}

/// A scaled armature holding a root joint that is moved and turned 40 degrees about z, a tip joint above it
/// and a body with one morph target; bind matrices match the pose in the file. One animation, "Move": the
/// tip turns 90 degrees about z over 1 s (linear), the root jumps 1 along x at 0.5 s (step) and the morph
/// weight eases from 0 to 1 (cubic spline).
GltfBuilder rotatedRootRig() {
    GltfBuilder b;
    std::vector<float> positions;
    for (const glm::vec3& local : kRigLocal) {
        // The mesh stores its vertices where the root joint's bind pose puts them, so the scale
        // and the 40 degree turn are already in the positions.
        const glm::vec3 p = point(kRootBind, local);
        positions.insert(positions.end(), {p.x, p.y, p.z});
    }
    std::vector<float> matrices;
    // An inverse bind matrix undoes the joint's placement in the model. Since the nodes stand in
    // the same pose, joint and inverse cancel out and the skin shows the vertices as stored.
    for (const glm::mat4& m : {glm::inverse(kRootBind), glm::inverse(kTipBind)}) {
        for (int k = 0; k < 16; ++k) {
            matrices.push_back(m[k / 4][k % 4]);
        }
    }
    const int joints = b.accessor(std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
                                  "VEC4", GltfBuilder::kUnsignedByte);
    json primitive = {
        {"attributes",
         {{"POSITION", b.floats(positions, "VEC3")},
          {"JOINTS_0", joints},
          {"WEIGHTS_0", b.floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4")}}},
        {"indices", b.indices({0, 1, 2, 1, 3, 2})},
        {"targets", json::array({{{"POSITION", b.floats({0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "VEC3")}}})}};
    b.json["meshes"] = json::array({{{"name", "Body"}, {"primitives", json::array({primitive})}}});
    b.json["skins"] =
        json::array({{{"joints", {1, 2}}, {"inverseBindMatrices", b.floats(matrices, "MAT4")}}});
    // Half of the 40 degrees, as a quaternion needs; `h` below serves as both sine and cosine of
    // half of 90 degrees.
    const float s = std::sin(glm::radians(20.0f));
    const float c = std::cos(glm::radians(20.0f));
    const float h = std::sqrt(0.5f);
    // The body's translation of (5, 5, 5) is there to be ignored: in glTF the joints alone place a
    // skinned mesh. The expected positions below contain no trace of it.
    b.json["nodes"] = json::array(
        {{{"name", "Armature"}, {"children", {1, 3}}, {"translation", {2, 0, 0}}, {"scale", {0.5, 0.5, 0.5}}},
         {{"name", "Root"}, {"children", {2}}, {"translation", {0.5, 0.2, 0}}, {"rotation", {0, 0, s, c}}},
         {{"name", "Tip"}, {"translation", {0, 1, 0}}},
         {{"name", "Body"}, {"mesh", 0}, {"skin", 0}, {"translation", {5, 5, 5}}}});
    b.json["scenes"] = json::array({{{"nodes", {0}}}});
    // The same key times serve the rotation and the morph weight, so one accessor is used by two
    // samplers.
    const int oneSecond = b.floats({0, 1}, "SCALAR");
    const int halfSecond = b.floats({0, 0.5f}, "SCALAR");
    // The three channels use the three interpolation modes, and the first names none and so gets
    // glTF's default, linear. A cubic spline stores three numbers for each key, in-tangent, value
    // and out-tangent, so the weights are 0 and 1 with flat tangents.
    b.json["animations"] = json::array(
        {{{"name", "Move"},
          {"samplers",
           json::array({{{"input", oneSecond}, {"output", b.floats({0, 0, 0, 1, 0, 0, h, h}, "VEC4")}},
                        {{"input", halfSecond},
                         {"output", b.floats({0.5f, 0.2f, 0, 1.5f, 0.2f, 0}, "VEC3")},
                         {"interpolation", "STEP"}},
                        {{"input", oneSecond},
                         {"output", b.floats({0, 0, 0, 0, 1, 0}, "SCALAR")},
                         {"interpolation", "CUBICSPLINE"}}})},
          {"channels", json::array({{{"sampler", 0}, {"target", {{"node", 2}, {"path", "rotation"}}}},
                                    {{"sampler", 1}, {"target", {{"node", 1}, {"path", "translation"}}}},
                                    {{"sampler", 2}, {"target", {{"node", 3}, {"path", "weights"}}}}})}}});
    return b;
}

/// World positions of a skinned renderer's current pose.
std::vector<glm::vec3> posedWorld(SkinnedMeshRenderer& renderer) {
    // Baking gives vertices in the renderer's local space, so the renderer's own matrix is needed
    // to get to the world.
    Mesh baked;
    EXPECT_TRUE(renderer.bakeMesh(baked));
    std::vector<glm::vec3> out;
    for (const glm::vec3& p : baked.vertices()) {
        out.push_back(point(renderer.transform().localToWorldMatrix(), p));
    }
    return out;
}

// Covers a skeleton whose armature is scaled and whose root joint is moved and turned. A loader
// that left out any link of the chain would put the vertices elsewhere.
TEST_F(GltfLoaderTest, SkinsWithTheWholeJointHierarchyAndBoundsThePose) {
    auto result = GltfLoader::decode(rotatedRootRig().glb(), "rig");
    ASSERT_TRUE(result) << result.error();
    GameObject& root = result->instantiate();
    // Moves the instance after it was made, so the skin and the bounds have to follow the root
    // object's transform.
    root.transform().setPosition({0, 3, 0});
    auto* renderer = root.transform().find("Armature")->find("Body")->getComponent<SkinnedMeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    const std::vector<glm::vec3> world = posedWorld(*renderer);
    ASSERT_EQ(world.size(), 4u);
    const Bounds bounds = renderer->bounds();
    for (std::size_t v = 0; v < world.size(); ++v) {
        SCOPED_TRACE(v);
        // The root joint's matrix serves for the tip's vertices too, because `kRigLocal` gives all
        // four in the root joint's space and the pose is the bind pose.
        const glm::vec3 expected = ours(point(kRootBind, kRigLocal[v])) + glm::vec3(0, 3, 0);
        expectNear(world[v], expected);
        // A point lies in the box when its distance from the centre is within the extents on each
        // axis; the small addition allows for rounding.
        EXPECT_TRUE(glm::all(glm::lessThanEqual(glm::abs(expected - bounds.center), bounds.extents + 1e-4f)))
            << "the culling bounds hold the pose";
    }
    // The upper limit is needed because oversized bounds would pass the check above and yet be of
    // no use for culling.
    EXPECT_LT(glm::length(bounds.extents), 1.0f) << "and are no larger than it";
}

// Looks at the converted key values first and then plays the clip, so a failure shows whether the
// conversion or the playback is wrong.
TEST_F(GltfLoaderTest, AnimationsArriveInOurSpaceAndPlayOnTheInstance) {
    auto result = GltfLoader::decode(rotatedRootRig().glb(), "rig");
    ASSERT_TRUE(result) << result.error();
    const GltfModel& model = result.value();
    ASSERT_EQ(model.animations.size(), 1u);
    const AnimationClip& clip = *model.animations[0];
    EXPECT_EQ(clip.name, "Move");
    ASSERT_EQ(clip.channels.size(), 3u);
    const float h = std::sqrt(0.5f);
    EXPECT_EQ(clip.channels[0].path, AnimationPath::Rotation);
    // The target is the number of the node in the model, here the tip.
    EXPECT_EQ(clip.channels[0].target, 2);
    // Mirroring x reverses turns about y and z, so the quaternion's z changes sign while w stays.
    EXPECT_EQ(clip.channels[0].values, (std::vector<float>{0, 0, 0, 1, 0, 0, -h, h}));
    EXPECT_EQ(clip.channels[1].interpolation, AnimationInterpolation::Step);
    EXPECT_EQ(clip.channels[1].values, (std::vector<float>{-0.5f, 0.2f, 0, -1.5f, 0.2f, 0}));
    EXPECT_EQ(clip.channels[2].interpolation, AnimationInterpolation::CubicSpline);
    // Values and tangents are stored on the scale of 0 to 100 that the renderer uses for blend
    // shapes.
    EXPECT_EQ(clip.channels[2].values, (std::vector<float>{0, 0, 0, 0, 100, 0}));
    // The step channel ends at 0.5 s, so the clip's length has to come from the longest channel.
    EXPECT_FLOAT_EQ(clip.duration(), 1.0f);

    GameObject& root = model.instantiate();
    auto* player = root.getComponent<AnimationPlayer>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->playing(), -1) << "nothing plays by itself";
    // An unknown clip name is refused with a result of false.
    EXPECT_FALSE(player->play("Jump"));
    ASSERT_TRUE(player->play("Move"));
    runFrames(30); // half a second at 1/60 s per frame
    EXPECT_NEAR(player->time(), 0.5f, 1e-4f);
    Transform& armature = *root.transform().find("Armature");
    Transform& rootJoint = *armature.find("Root");
    Transform& tip = *rootJoint.find("Tip");
    // At 0.5 s the step channel has reached its second key, so the whole jump from 0.5 to 1.5 is
    // there, mirrored to -1.5.
    expectNear(rootJoint.localPosition(), {-1.5f, 0.2f, 0});
    const glm::quat halfway = glm::angleAxis(glm::radians(-45.0f), glm::vec3(0, 0, 1));
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped. A value near 1 means the two agree.
    EXPECT_GT(std::abs(glm::dot(tip.localRotation(), halfway)), 1.0f - 1e-5f);
    auto* renderer = armature.find("Body")->getComponent<SkinnedMeshRenderer>();
    // With flat tangents the spline passes through one half in the middle of the second, which is
    // 50 here.
    EXPECT_NEAR(renderer->getBlendShapeWeight(0), 50.0f, 1e-3f);

    // The skin follows: a tip vertex moves with the whole chain as glTF poses it.
    const glm::mat4 posedTip =
        kArmature * trs({1.5f, 0.2f, 0}, 40.0f) * trs({0, 1, 0}, 45.0f) * glm::inverse(kTipBind);
    // The inverse of the tip's bind matrix takes the stored vertex into the tip's own space. The
    // posed chain then places it again, with the root at 1.5 and the tip turned by 45 degrees.
    expectNear(posedWorld(*renderer)[2], ours(point(posedTip, point(kRootBind, kRigLocal[2]))));

    runFrames(33); // past the end: the clip loops
    // 30 and 33 frames are 63 / 60 = 1.05 s; the clip lasts 1 s, so 0.05 s of the next round has
    // passed.
    EXPECT_NEAR(player->time(), 0.05f, 1e-3f);
}

// Loads the model with its buffer and image beside it, then deletes one file after the other. The
// image goes first, while the buffer is still there, so each error can be put down to one file.
TEST_F(GltfLoaderTest, ReadsBuffersAndImagesFromFilesNextToIt) {
    GltfBuilder b = texturedQuad();
    // Replaces the embedded image by a relative path and drops its name, so the texture's name has
    // to come from the file.
    b.json["images"] = json::array({{{"uri", "swatch.png"}}});
    ASSERT_TRUE(AtomicFile::write(dir.path() / "panel.gltf", b.gltf("panel.bin")));
    ASSERT_TRUE(AtomicFile::write(dir.path() / "panel.bin", b.bin));
    ASSERT_TRUE(AtomicFile::write(dir.path() / "swatch.png", kTinyPng));

    auto scene = GltfLoader::loadIntoScene(dir.path() / "panel.gltf");
    ASSERT_TRUE(scene) << scene.error();
    // Two checks: the load succeeded, and the object it refers to exists in the scene.
    ASSERT_TRUE(scene.value());
    auto* renderer = scene.value()->transform().find("Quad")->getComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    const auto texture = renderer->sharedMaterial()->mainTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->name, "swatch");
    // Row 0 is the bottom one. The alpha of 128 / 255 shows that the image's transparency is kept.
    EXPECT_EQ(texture->getPixel(1, 0), glm::vec4(1, 1, 1, 128.0f / 255.0f));

    std::filesystem::remove(dir.path() / "swatch.png");
    auto noImage = GltfLoader::load(dir.path() / "panel.gltf");
    EXPECT_EQ(noImage.kind(), StorageError::Unreadable);
    EXPECT_THAT(noImage.error(), HasSubstr("image 0 (\"swatch.png\") cannot be found"));

    std::filesystem::remove(dir.path() / "panel.bin");
    auto noBuffer = GltfLoader::load(dir.path() / "panel.gltf");
    EXPECT_EQ(noBuffer.kind(), StorageError::Unreadable);
    EXPECT_THAT(noBuffer.error(), HasSubstr("panel.bin"));

    // A model that is not there is reported as `Missing`. One that is there but lacks a file it
    // needs is `Unreadable`, as in the two cases above.
    EXPECT_EQ(GltfLoader::loadIntoScene(dir.path() / "none.glb").kind(), StorageError::Missing);
}

/// One triangle on one node: the starting point of the broken files.
GltfBuilder triangle() {
    // Makes a single accessor and buffer view, both number 0, of three vertices with three floats,
    // 36 bytes in total. The expected messages below quote these numbers, so a change here breaks
    // them.
    GltfBuilder b;
    const int positions = b.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    b.json["meshes"] =
        json::array({{{"primitives", json::array({{{"attributes", {{"POSITION", positions}}}}})}}});
    b.json["nodes"] = json::array({{{"mesh", 0}}});
    b.json["scenes"] = json::array({{{"nodes", {0}}}});
    return b;
}

// Returns a reference into the builder's JSON, so assigning through it edits the model. It must
// not be kept longer than the builder.
json& primitive(GltfBuilder& b) {
    return b.json["meshes"][0]["primitives"][0];
}

/// One animation moving node 0 with the given key times and values.
void animate(GltfBuilder& b, int times, int values) {
    // The parameters are accessor numbers. The whole list is replaced, so the clip is animation 0
    // with one channel, and the cases then adjust single fields of it.
    b.json["animations"] = json::array(
        {{{"samplers", json::array({{{"input", times}, {"output", values}}})},
          {"channels",
           json::array({{{"sampler", 0}, {"target", {{"node", 0}, {"path", "translation"}}}}})}}});
}

void chain(GltfBuilder& b, int length) {
    // Drops the triangle's node and links each new node to the next: length 3 gives 0 to 1 to 2,
    // and the last has no children. Node 0 is still the scene's root. The depth case builds two
    // nodes more than the limit.
    b.json["nodes"] = json::array();
    for (int n = 0; n < length; ++n) {
        b.json["nodes"].push_back(n + 1 < length ? json{{"children", {n + 1}}} : json::object());
    }
}

// One row of the table: a label for the trace, the change to a fresh triangle, and a part of the
// message that must come back.
struct BrokenFile {
    const char* what;
    std::function<void(GltfBuilder&)> edit;
    const char* error;
};

// The cases differ from a valid triangle in the point under test and are otherwise kept
// consistent, so the message can be tied to that point. Matching the text also shows that the
// right check fired and not an earlier one.
TEST_F(GltfLoaderTest, BrokenFilesFailWithAReasonAndBuildNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The child index 4294967296 near the end is 2 to the power of 32. Cut down to 32 bits it
    // would become 0, an existing node, so it has to be refused before it is narrowed.
    const BrokenFile cases[] = {
        {"missing buffer file",
         [](GltfBuilder& b) {
             // The length is the true one, so the file that does not exist is the sole fault.
             b.json["buffers"] = json::array({{{"byteLength", b.bin.size()}, {"uri", "gone.bin"}}});
         },
         "gone.bin"},
        {"buffer view out of range", [](GltfBuilder& b) { b.json["bufferViews"][0]["byteLength"] = 400; },
         "buffer view 0 reaches past the end of buffer 0 (36 bytes)"},
        {"accessor out of range", [](GltfBuilder& b) { b.json["accessors"][0]["count"] = 4; },
         "accessor 0 (POSITION of primitive 0 of mesh 0) reaches past the end of buffer view 0"},
        {"accessor offset out of range", [](GltfBuilder& b) { b.json["accessors"][0]["byteOffset"] = 40; },
         "reaches past the end of buffer view 0"},
        {"missing accessor", [](GltfBuilder& b) { primitive(b)["attributes"]["POSITION"] = 9; },
         "POSITION of primitive 0 of mesh 0 refers to accessor 9, which does not exist"},
        {"missing buffer view", [](GltfBuilder& b) { b.json["accessors"][0]["bufferView"] = 5; },
         "refers to buffer view 5, which does not exist"},
        {"wrong accessor type", [](GltfBuilder& b) { b.json["accessors"][0]["type"] = "VEC2"; },
         "accessor 0 (POSITION of primitive 0 of mesh 0) is VEC2, expected VEC3"},
        {"wrong component type", [](GltfBuilder& b) { b.json["accessors"][0]["componentType"] = 5123; },
         "holds unsigned shorts, expected floats"},
        {"index out of range",
         [](GltfBuilder& b) {
             // Three vertices allow the indices 0 to 2.
             primitive(b)["indices"] = b.indices({0, 1, 7});
         },
         "primitive 0 of mesh 0 has index 7, out of range (3 vertices)"},
        {"float indices",
         [](GltfBuilder& b) {
             primitive(b)["indices"] = b.floats({0, 1, 2}, "SCALAR");
         },
         "holds floats, expected unsigned bytes, shorts or ints"},
        {"indices not in threes",
         [](GltfBuilder& b) {
             primitive(b)["indices"] = b.indices({0, 1});
         },
         "has 2 indices, not a multiple of 3"},
        {"not a number",
         [nan](GltfBuilder& b) {
             // The accessor is well formed and has the right size; the fault is in one value, so
             // the numbers themselves must be inspected.
             primitive(b)["attributes"]["POSITION"] = b.floats({0, 0, 0, nan, 0, 0, 0, 1, 0}, "VEC3");
         },
         "holds a number that is not finite"},
        {"normals for other vertices",
         [](GltfBuilder& b) {
             primitive(b)["attributes"]["NORMAL"] = b.floats({0, 0, 1}, "VEC3");
         },
         "primitive 0 of mesh 0 has 1 NORMAL values for 3 positions"},
        {"missing material", [](GltfBuilder& b) { primitive(b)["material"] = 4; },
         "primitive 0 of mesh 0 refers to material 4, which does not exist"},
        {"missing mesh", [](GltfBuilder& b) { b.json["nodes"][0]["mesh"] = 3; },
         "node 0 refers to mesh 3, which does not exist"},
        {"own child", [](GltfBuilder& b) { b.json["nodes"][0]["children"] = {0}; },
         "node 0 is its own child"},
        {"cycle",
         [](GltfBuilder& b) {
             // Node 0 leads to 1 and 1 back to 0. Neither is its own child, so the check of the
             // case above does not see it.
             b.json["nodes"][0]["children"] = {1};
             b.json["nodes"].push_back({{"children", {0}}});
         },
         "the node hierarchy has a cycle"},
        {"two parents",
         [](GltfBuilder& b) {
             b.json["nodes"] = json::array({{{"children", {2}}}, {{"children", {2}}}, {{"mesh", 0}}});
             // Both parents are made roots, so the scene list gives no other cause for refusal.
             b.json["scenes"][0]["nodes"] = {0, 1};
         },
         "node 2 has two parents, nodes 0 and 1"},
        {"too deep", [](GltfBuilder& b) { chain(b, GltfLoader::kMaxDepth + 2); },
         "the node hierarchy is deeper than 64 levels"},
        {"scene root that is a child",
         [](GltfBuilder& b) {
             chain(b, 2);
             // The chain makes node 1 a child of node 0; listing it as a root as well would place
             // it twice.
             b.json["scenes"][0]["nodes"] = {1};
         },
         "scene 0 has node 1 as a root, but it is a child of node 0"},
        {"short translation",
         [](GltfBuilder& b) {
             b.json["nodes"][0]["translation"] = {1, 2};
         },
         "node 0 has a translation of 2 numbers, expected 3"},
        {"joints without weights",
         [](GltfBuilder& b) {
             // Twelve zero bytes are four joints for each of three vertices, so the joints are
             // valid in themselves and the weights are what is lacking.
             primitive(b)["attributes"]["JOINTS_0"] =
                 b.accessor(std::vector<std::uint8_t>(12, 0), "VEC4", GltfBuilder::kUnsignedByte);
         },
         "primitive 0 of mesh 0 has JOINTS_0 without WEIGHTS_0"},
        {"joint out of range",
         [](GltfBuilder& b) {
             // The second vertex refers to joint 3. Its weight below is 1, so the bad joint really
             // has an influence, and the skin has one joint, which leaves 0 as the valid number.
             primitive(b)["attributes"]["JOINTS_0"] =
                 b.accessor(std::vector<std::uint8_t>{0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}, "VEC4",
                            GltfBuilder::kUnsignedByte);
             primitive(b)["attributes"]["WEIGHTS_0"] = b.floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
             b.json["skins"] = json::array({{{"joints", {0}}}});
             b.json["nodes"][0]["skin"] = 0;
         },
         "mesh 0 uses joint 3, but skin 0 has 1 joints"},
        {"infinite bind pose",
         [inf](GltfBuilder& b) {
             // Sixteen floats are one matrix for the one joint, so the count is right and the
             // infinite value is the fault.
             std::vector<float> matrix(16, 0.0f);
             matrix[0] = inf;
             b.json["skins"] =
                 json::array({{{"joints", {0}}, {"inverseBindMatrices", b.floats(matrix, "MAT4")}}});
         },
         "(inverse bind matrices of skin 0) holds a number that is not finite"},
        {"missing joint node",
         [](GltfBuilder& b) {
             // No node uses this skin, and it is refused all the same.
             b.json["skins"] = json::array({{{"joints", {7}}}});
         },
         "skin 0 has joint 7, which does not exist"},
        {"primitives not an array",
         [](GltfBuilder& b) {
             // An object in place of the array gets the same message as the empty array in the
             // next case.
             b.json["meshes"][0]["primitives"] = {{"a", 1}};
         },
         "mesh 0 has no primitives"},
        {"no primitives", [](GltfBuilder& b) { b.json["meshes"][0]["primitives"] = json::array(); },
         "mesh 0 has no primitives"},
        {"required extension",
         [](GltfBuilder& b) {
             // glTF wants a required extension to be listed as used too, so both lists name it.
             // Being required is what forces the refusal.
             b.json["extensionsUsed"] = {"KHR_draco_mesh_compression"};
             b.json["extensionsRequired"] = {"KHR_draco_mesh_compression"};
         },
         "it requires the extension KHR_draco_mesh_compression, which is not supported"},
        {"animation keys not increasing",
         [](GltfBuilder& b) {
             // Nine numbers fit three keys of a translation, so the falling key times are what
             // fails.
             animate(b, b.floats({0, 2, 1}, "SCALAR"), b.floats(std::vector<float>(9), "VEC3"));
         },
         "channel 0 of animation 0 has key times that are negative or not increasing"},
        {"animation values short",
         [](GltfBuilder& b) {
             // Two keys of a translation need 2 * 3 = 6 numbers and get 3.
             animate(b, b.floats({0, 1}, "SCALAR"), b.floats({0, 0, 0}, "VEC3"));
         },
         "channel 0 of animation 0 has 3 numbers for 2 keys, expected 6"},
        {"animation interpolation unknown",
         [](GltfBuilder& b) {
             animate(b, b.floats({0}, "SCALAR"), b.floats({0, 0, 0}, "VEC3"));
             // glTF knows `LINEAR`, `STEP` and `CUBICSPLINE`.
             b.json["animations"][0]["samplers"][0]["interpolation"] = "BOUNCE";
         },
         "channel 0 of animation 0 has the unknown interpolation \"BOUNCE\""},
        {"animation target missing",
         [](GltfBuilder& b) {
             animate(b, b.floats({0}, "SCALAR"), b.floats({0, 0, 0}, "VEC3"));
             b.json["animations"][0]["channels"][0]["target"]["node"] = 4;
         },
         "channel 0 of animation 0 targets node 4, which does not exist"},
        {"matrix of strings",
         [](GltfBuilder& b) { b.json["nodes"][0]["matrix"] = std::vector<std::string>(16, "1"); },
         "nodes[0].matrix is not a list of numbers"},
        {"negative accessor offset", [](GltfBuilder& b) { b.json["accessors"][0]["byteOffset"] = -4; },
         "accessors[0].byteOffset is -4, not a whole number of 0 or more"},
        {"mesh index as text", [](GltfBuilder& b) { b.json["nodes"][0]["mesh"] = "0"; },
         "nodes[0].mesh is \"0\", not an index"},
        {"negative attribute accessor", [](GltfBuilder& b) { primitive(b)["attributes"]["NORMAL"] = -1; },
         "meshes[0].primitives[0].attributes is not a record of indices"},
        {"child index beyond int", [](GltfBuilder& b) { b.json["nodes"][0]["children"] = {4294967296}; },
         "nodes[0].children is not a list of indices"},
        {"animated weights without morph targets",
         [](GltfBuilder& b) {
             // One number for one key would do for a mesh with one morph target, but the triangle
             // has none.
             animate(b, b.floats({0}, "SCALAR"), b.floats({0}, "SCALAR"));
             b.json["animations"][0]["channels"][0]["target"]["path"] = "weights";
         },
         "animates the morph target weights of node 0, which has no morph targets"},
    };
    for (const BrokenFile& broken : cases) {
        SCOPED_TRACE(broken.what);
        // A new triangle for each case, so that edits do not add up.
        GltfBuilder b = triangle();
        broken.edit(b);
        // The directory is where relative paths such as "gone.bin" are looked up.
        auto result = GltfLoader::decode(b.gltfBytes(), "broken", dir.path());
        // Must come first, as the lines below read the error of a failed result.
        ASSERT_FALSE(result);
        EXPECT_EQ(result.kind(), StorageError::Unreadable);
        EXPECT_THAT(result.error(), HasSubstr("The model \"broken\" cannot be read: "));
        EXPECT_THAT(result.error(), HasSubstr(broken.error));
    }
    // The control: if the unchanged triangle failed as well, the refusals above would prove
    // nothing about the edits.
    EXPECT_TRUE(GltfLoader::decode(triangle().gltfBytes(), "whole")) << "the starting point itself is sound";

    const std::string text = "{ not json";
    EXPECT_FALSE(GltfLoader::decode(std::vector<std::uint8_t>(text.begin(), text.end()), "broken"));
    const auto glb = triangle().glb();
    EXPECT_TRUE(GltfLoader::decode(glb, "whole"));
    // Three places to cut a binary file: after the 12 byte header, four bytes into the JSON behind
    // the 8 byte chunk header, and just before the end.
    for (std::size_t length : {std::size_t{12}, std::size_t{24}, glb.size() - 4}) {
        auto cut = GltfLoader::decode(std::span(glb).first(length), "cut");
        EXPECT_FALSE(cut) << length;
        EXPECT_THAT(cut.error(), HasSubstr("The model \"cut\" cannot be read: "));
    }
}

} // namespace

namespace {

/// A glTF whose extras hold `depth` nested arrays.
std::vector<std::uint8_t> nested(int depth) {
    // The enclosing object is a level of its own, so `depth` arrays make a nesting of `depth` + 1.
    const std::string text =
        R"({"asset":{"version":"2.0"},"extras":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    return {text.begin(), text.end()};
}

/// The .glb form of the JSON text `text`: the header and one JSON chunk.
std::vector<std::uint8_t> glbOf(std::vector<std::uint8_t> text) {
    // Chunks have to be a multiple of four bytes long, and JSON is padded with spaces: 13 bytes
    // become 16.
    text.resize((text.size() + 3) / 4 * 4, ' ');
    const auto length = static_cast<std::uint32_t>(text.size());
    // The format's magic number, version 2, the length of the whole file, the chunk's length and
    // its type, JSON. The 20 is the 12 byte header plus the chunk's 8 byte header.
    const std::uint32_t words[] = {0x46546C67, 2, 20 + length, length, 0x4E4F534A};
    std::vector<std::uint8_t> file(sizeof words);
    // Copies the words in the machine's byte order, which agrees with the format on little-endian
    // machines.
    std::memcpy(file.data(), words, sizeof words);
    file.insert(file.end(), text.begin(), text.end());
    return file;
}

// Tests both sides of the limit, as plain JSON and in the binary container, so neither way in can
// skip the check.
TEST_F(GltfLoaderTest, DeeplyNestedJsonIsRefusedBeforeItIsParsed) {
    // The first depth is one level too many because of the enclosing object. The second is so deep
    // that a parser calling itself for each level could run out of stack, hence the check before
    // parsing.
    for (int depth : {GltfLoader::kMaxJsonDepth, 20000}) {
        SCOPED_TRACE(depth);
        const auto text = nested(depth);
        for (const auto& bytes : {text, glbOf(text)}) {
            const auto result = GltfLoader::decode(bytes, "deep");
            ASSERT_FALSE(result);
            EXPECT_THAT(result.error(), HasSubstr("the JSON is nested deeper than 64 levels"));
        }
    }
    // One array fewer, and together with the enclosing object the nesting is exactly at the limit,
    // which is allowed.
    EXPECT_TRUE(GltfLoader::decode(nested(GltfLoader::kMaxJsonDepth - 1), "deep enough"));
    EXPECT_TRUE(GltfLoader::decode(glbOf(nested(GltfLoader::kMaxJsonDepth - 1)), "deep enough"));
    // Brackets inside strings, escaped quotes included, do not nest anything.
    GltfBuilder b = triangle();
    // The text begins with a quote, which is written as an escaped one. A scan that took it for
    // the end of the string would count the 200 brackets after it.
    b.json["extras"] = {{"note", "\"" + std::string(200, '[')}};
    EXPECT_TRUE(GltfLoader::decode(b.gltfBytes(), "brackets in a string"));
}

// Changes one header word at a time in a valid file and leaves the rest alone, so each message
// belongs to one field.
TEST_F(GltfLoaderTest, BinaryFilesOfAnotherVersionOrWithABadHeaderAreRefused) {
    const auto glb = triangle().glb();
    // Returns a changed copy. The offsets are in bytes: 4 is the version, 8 the total length, 12
    // the length of the first chunk and 16 its type.
    const auto withWord = [&glb](std::size_t at, std::uint32_t value) {
        auto bytes = glb;
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    // The chunk length is set to the size of the whole file; counted from byte 20, where the
    // chunk's data starts, it runs 20 bytes too far. The last row gives the first chunk the type
    // of a binary chunk.
    const struct {
        std::vector<std::uint8_t> bytes;
        std::string error;
    } cases[] = {
        {withWord(4, 1), "it is a binary glTF of version 1; only version 2 is read"},
        {withWord(4, 3), "it is a binary glTF of version 3; only version 2 is read"},
        {withWord(8, static_cast<std::uint32_t>(glb.size()) + 1), "its binary header gives a length of"},
        {withWord(12, static_cast<std::uint32_t>(glb.size())), "the JSON chunk reaches past the end"},
        {withWord(16, 0x004E4942), "the first chunk of the binary file is not JSON"},
    };
    for (const auto& c : cases) {
        const auto result = GltfLoader::decode(c.bytes, "header");
        ASSERT_FALSE(result) << c.error;
        EXPECT_THAT(result.error(), HasSubstr(c.error));
    }
}

TEST_F(GltfLoaderTest, OnlyFilesOfABoundedSizeAreRead) {
    EXPECT_EQ(GltfLoader::load(dir.path() / "gone.glb").kind(), StorageError::Missing);
    const auto huge = dir.path() / "huge.glb";
    { std::ofstream{huge}; }
    // One byte over the limit is the smallest size that has to be refused.
    std::filesystem::resize_file(huge, GltfLoader::kMaxFileBytes + 1); // sparse: no disk used
    // The device gives zeros without end and a directory has no content to read, so both must be
    // recognised by their kind before any reading starts.
    const struct {
        std::filesystem::path path;
        std::string error;
    } cases[] = {{"/dev/zero", "/dev/zero is not a file"},
                 {dir.path(), "is not a file"},
                 {huge, "huge.glb is larger than 512 MiB"}};
    for (const auto& c : cases) {
        const auto result = GltfLoader::load(c.path);
        ASSERT_FALSE(result) << c.path;
        // These paths exist, so the kind is `Unreadable`, unlike the absent file at the top of the
        // test.
        EXPECT_EQ(result.kind(), StorageError::Unreadable);
        EXPECT_THAT(result.error(), HasSubstr(c.error));
    }
}

} // namespace
