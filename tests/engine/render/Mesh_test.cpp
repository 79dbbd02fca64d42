/*
 * Checks the mesh as a set of CPU arrays with GPU buffers built from them: derived normals and
 * tangents, validation of attributes and triangles, sub-mesh ranges, index widths, the packed
 * vertex layout and blend shapes. Bad input is refused with a logged error and leaves the mesh as
 * it was, so many tests check both the log and the unchanged state. Data normally flows from the
 * arrays to the buffers; after a kernel has written to the vertex buffer, it must be read back
 * before the arrays are right again.
 */
#include "engine/render/Mesh.h"
#include "support/TestWorld.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace engine;

namespace {

using MeshTest = plumo::test::TestWorld;

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

/// A unit quad in the xy plane, wound clockwise as seen from -z, UV set 0 = uv(x, y).
std::shared_ptr<Mesh> quad(glm::vec2 (*uv)(glm::vec2) = [](glm::vec2 p) { return p; }) {
    auto mesh = std::make_shared<Mesh>("quad");
    const std::vector<glm::vec3> corners{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    mesh->setVertices(corners);
    std::vector<glm::vec2> uvs;
    for (const glm::vec3& c : corners) {
        uvs.push_back(uv(glm::vec2(c)));
    }
    mesh->setUVs(0, uvs);
    // Both triangles turn the same way: for 0, 1, 2 the cross product of the edges (0, 1, 0) and
    // (1, 1, 0) is (0, 0, -1), the normal that the tests expect.
    const std::vector<int> indices{0, 1, 2, 0, 2, 3};
    mesh->setTriangles(indices);
    return mesh;
}

// Looks for a part of the text in all errors logged so far. An earlier step's message also counts,
// so clear the log first where the same text could already be there.
bool hasError(const LogCapture& log, const std::string& part) {
    return std::any_of(log.entries().begin(), log.entries().end(), [&](const LogEntry& e) {
        return e.level == LogLevel::Error && e.text.find(part) != std::string::npos;
    });
}

} // namespace

TEST_F(MeshTest, QuadBoundsNormalsAndTangents) {
    auto mesh = quad();
    expectNear(mesh->bounds().center, {0.5f, 0.5f, 0.0f});
    expectNear(mesh->bounds().extents, {0.5f, 0.5f, 0.0f});
    mesh->recalculateNormals();
    mesh->recalculateTangents();
    ASSERT_EQ(mesh->normals().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        expectNear(mesh->normals()[i], {0, 0, -1}); // faces a camera looking along +z
        expectNear(glm::vec3(mesh->tangents()[i]), {1, 0, 0});
        // The cross product of normal (0, 0, -1) and tangent (1, 0, 0) is (0, -1, 0), but v grows
        // along +y, so the sign has to be -1.
        EXPECT_EQ(mesh->tangents()[i].w, -1.0f);
    }
}

TEST_F(MeshTest, TangentFollowsUAndHandednessFollowsV) {
    struct Case {
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        glm::vec2 (*uv)(glm::vec2);
        glm::vec3 tangent;
        float w;
    };
    // The bitangent cross(normal, tangent) × w points along increasing v.
    const Case cases[] = {
        {[](glm::vec2 p) { return glm::vec2(1.0f - p.x, p.y); }, {-1, 0, 0}, 1.0f}, // u mirrored
        {[](glm::vec2 p) { return glm::vec2(p.y, p.x); }, {0, 1, 0}, 1.0f},         // u along y, v along x
        {[](glm::vec2 p) { return glm::vec2(p.x, 1.0f - p.y); }, {1, 0, 0}, 1.0f},  // v mirrored
    };
    // For the swapped UVs, u grows along y, so the tangent is (0, 1, 0). Its cross product with
    // the normal (0, 0, -1) gives (1, 0, 0), which is already the direction of v, hence w = 1.
    for (const Case& c : cases) {
        auto mesh = quad(c.uv);
        mesh->recalculateNormals();
        mesh->recalculateTangents();
        for (const glm::vec4& t : mesh->tangents()) {
            expectNear(glm::vec3(t), c.tangent);
            EXPECT_EQ(t.w, c.w);
        }
    }
}

TEST_F(MeshTest, NormalsAreAreaWeighted) {
    // Vertex 0 is shared by a triangle of area 2 facing -z and one of area 0.5 facing -y.
    Mesh mesh;
    mesh.setVertices({{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    const std::vector<int> indices{0, 1, 2, 0, 3, 4};
    mesh.setTriangles(indices);
    mesh.recalculateNormals();
    // The cross product of two edges is as long as twice the triangle's area, so summing them
    // unnormalised weights by area: (0, 0, -4) + (0, -1, 0) = (0, -1, -4). Equal weights would
    // give the direction (0, -1, -1).
    expectNear(mesh.normals()[0], glm::normalize(glm::vec3(0, -1, -4)));
    expectNear(mesh.normals()[1], {0, 0, -1});
    expectNear(mesh.normals()[4], {0, -1, 0});
}

TEST_F(MeshTest, TangentsNeedUVsAndWorkWithoutNormals) {
    Mesh mesh("bare");
    mesh.setVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    const std::vector<int> indices{0, 1, 2};
    mesh.setTriangles(indices);
    // Without UVs there is no u direction to follow, so the call logs an error and leaves the
    // tangents empty.
    mesh.recalculateTangents();
    EXPECT_TRUE(mesh.tangents().empty());
    EXPECT_TRUE(log.contains(LogLevel::Error, "Mesh 'bare': tangents need UV set 0; not recalculated."));

    mesh.setUVs(0, {{0, 0}, {0, 1}, {1, 1}});
    mesh.recalculateTangents();
    ASSERT_EQ(mesh.tangents().size(), 3u);
    expectNear(glm::vec3(mesh.tangents()[0]), {1, 0, 0});
    EXPECT_TRUE(mesh.normals().empty()); // normals were only computed on the fly
}

TEST_F(MeshTest, AttributeListsMustMatchTheVertexCount) {
    Mesh mesh("m");
    mesh.setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // A list of the wrong length is dropped as a whole, not padded or cut.
    mesh.setNormals({{0, 0, 1}});
    EXPECT_TRUE(mesh.normals().empty());
    EXPECT_TRUE(log.contains(LogLevel::Error, "Mesh 'm': 1 normals for 3 vertices; ignored."));
    // The channel is checked even for an empty list; the valid ones are 0 to 3.
    mesh.setUVs(4, {});
    EXPECT_TRUE(hasError(log, "UV channel 4 does not exist"));

    // A new vertex count resizes the other attributes, but may not drop vertices the triangles use.
    mesh.setColors({{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}});
    const std::vector<int> indices{0, 1, 2};
    mesh.setTriangles(indices);
    // Refused, because index 2 would point past the end. The mesh keeps its three vertices.
    mesh.setVertices({{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(mesh.vertexCount(), 3);
    EXPECT_TRUE(hasError(log, "the triangles refer to vertex 2, beyond the 2 new vertices"));
    // Growing is allowed: the colours are extended with zeros to the new count, and the bounds
    // take in the new vertex.
    mesh.setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 2}});
    EXPECT_EQ(mesh.colors().size(), 4u);
    EXPECT_EQ(mesh.colors()[3], glm::vec4(0.0f));
    expectNear(mesh.bounds().max(), {2, 2, 2});
}

TEST_F(MeshTest, SubMeshesKeepTheirRangesAndBaseVertices) {
    Mesh mesh;
    mesh.setIndexFormat(IndexFormat::UInt32);
    // Eight vertices are just enough for sub-mesh 1, whose highest index is 3 + base vertex 4 = 7.
    mesh.setVertices(std::vector<glm::vec3>(8, glm::vec3(0.0f)));
    mesh.setSubMeshCount(2);
    const std::vector<int> first{0, 1, 2};
    const std::vector<int> second{0, 2, 3};
    ASSERT_TRUE(mesh.setTriangles(first, 0));
    ASSERT_TRUE(mesh.setTriangles(second, 1, 4));
    // By default the base vertex is added, {0, 2, 3} + 4 = {4, 6, 7}; with false the indices come
    // back as they are stored.
    EXPECT_EQ(mesh.getIndices(1), (std::vector<int>{4, 6, 7}));
    EXPECT_EQ(mesh.getIndices(1, false), second);

    // Growing sub-mesh 0 moves sub-mesh 1 along.
    const std::vector<int> longer{0, 1, 2, 1, 2, 3};
    ASSERT_TRUE(mesh.setTriangles(longer, 0));
    // Start 6, count 3, base vertex 4: three more indices in sub-mesh 0 push the start from 3 to
    // 6, while the base vertex stays.
    EXPECT_EQ(mesh.getSubMesh(1), (SubMeshDescriptor{6, 3, 4}));
    EXPECT_EQ(mesh.triangles(), (std::vector<int>{0, 1, 2, 1, 2, 3, 4, 6, 7}));
    EXPECT_EQ(mesh.indexCount(), 9);
    EXPECT_EQ(mesh.getIndexBuffer().getData<std::uint32_t>(),
              (std::vector<std::uint32_t>{0, 1, 2, 1, 2, 3, 0, 2, 3})); // stored without base vertex

    // One list for the whole mesh, as the 32-bit fix of the fur baker writes it back.
    const std::vector<int> all = mesh.triangles();
    // Without a sub-mesh argument the list replaces all sub-meshes by a single one. The base
    // vertex was already added by triangles(), so the list reads back unchanged.
    ASSERT_TRUE(mesh.setTriangles(all));
    EXPECT_EQ(mesh.subMeshCount(), 1);
    EXPECT_EQ(mesh.triangles(), all);

    mesh.setSubMeshCount(3);
    // The added sub-meshes were empty, so dropping them again loses no indices.
    mesh.setSubMeshCount(1);
    EXPECT_EQ(mesh.indexCount(), 9);
    mesh.setSubMeshCount(0);
    EXPECT_TRUE(hasError(log, "a sub-mesh count of 0 is not possible"));
}

TEST_F(MeshTest, BadTrianglesAreRefused) {
    Mesh mesh("m");
    mesh.setVertices(std::vector<glm::vec3>(4, glm::vec3(0.0f)));
    struct Case {
        std::vector<int> indices;
        int subMesh;
        int baseVertex;
        const char* error;
    };
    // Indices are checked with the base vertex added: with four vertices, index 2 alone is valid,
    // but 2 + 2 = 4 is one past the last.
    const Case cases[] = {
        {{0, 1}, 0, 0, "2 indices are not whole triangles"},
        {{0, 1, 4}, 0, 0, "index 4 (base vertex 0) is outside the 4 vertices"},
        {{0, 1, 2}, 0, 2, "index 2 (base vertex 2) is outside the 4 vertices"},
        {{0, -1, 2}, 0, 0, "index -1 (base vertex 0) is outside"},
        {{0, 1, 2}, 1, 0, "sub-mesh 1 does not exist"},
    };
    for (const Case& c : cases) {
        // The cases share one mesh and one log, so without this an earlier message could satisfy a
        // later check.
        log.clear();
        EXPECT_FALSE(mesh.setTriangles(c.indices, c.subMesh, c.baseVertex));
        EXPECT_TRUE(hasError(log, c.error)) << c.error;
        // A refused list is not stored in part: even the valid indices before the bad one are left
        // out.
        EXPECT_EQ(mesh.indexCount(), 0);
    }
}

TEST_F(MeshTest, SixteenBitIndicesNeverWrap) {
    Mesh mesh("big");
    ASSERT_EQ(mesh.indexFormat(), IndexFormat::UInt16);
    mesh.setVertices(std::vector<glm::vec3>(70000, glm::vec3(0.0f)));
    // The largest 16-bit value is 65535. Cut to 16 bits, 69999 would become 4463, an existing
    // vertex, and the triangle would be wrong without notice. That is why the call must fail.
    const std::vector<int> far{0, 1, 69999};
    EXPECT_FALSE(mesh.setTriangles(far));
    EXPECT_TRUE(hasError(log, "index 69999 does not fit 16-bit indices; use IndexFormat::UInt32"));

    // A base vertex reaches the far vertices with small stored indices.
    const std::vector<int> near{0, 1, 2};
    // Only the stored indices must fit 16 bits, not their sum with the base vertex: 0 to 2 are
    // stored, yet vertices 65536 to 65538 are drawn.
    ASSERT_TRUE(mesh.setTriangles(near, 0, 65536));
    EXPECT_EQ(mesh.getIndices(0), (std::vector<int>{65536, 65537, 65538}));
    ComputeBuffer narrow = mesh.getIndexBuffer();
    EXPECT_EQ(narrow.stride(), 2u);
    EXPECT_EQ(narrow.getData<std::uint16_t>(), (std::vector<std::uint16_t>{0, 1, 2}));

    // The format has to be widened before the far indices are set, as the check uses the format in
    // force at that time.
    ASSERT_TRUE(mesh.setIndexFormat(IndexFormat::UInt32));
    ASSERT_TRUE(mesh.setTriangles(far));
    ComputeBuffer wide = mesh.getIndexBuffer();
    // The stride goes from 2 to 4 bytes, so the index buffer is replaced; code holding the old one
    // must fetch it again.
    EXPECT_NE(wide, narrow);
    EXPECT_EQ(wide.stride(), 4u);
    EXPECT_EQ(wide.getData<std::uint32_t>(), (std::vector<std::uint32_t>{0, 1, 69999}));

    log.clear();
    // Narrowing is refused while a stored index such as 69999 needs 32 bits, and the format stays
    // as it was.
    EXPECT_FALSE(mesh.setIndexFormat(IndexFormat::UInt16));
    EXPECT_EQ(mesh.indexFormat(), IndexFormat::UInt32);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Mesh 'big': its indices do not fit 16 bits; the index format "
                                              "stays 32-bit."));
}

// Attributes lie one after the other without padding, in the order of their enum values. In the
// third case position takes 12 bytes, the UV set 8, the weights 16 and the indices 16, so the
// offsets are 0, 12, 20 and 36 and the stride is 52.
TEST(VertexLayout, PacksPresentAttributesInOrder) {
    struct Case {
        std::vector<VertexAttribute> attributes;
        std::vector<int> offsets;
        int stride;
    };
    using A = VertexAttribute;
    const Case cases[] = {
        // The fur mesh record.
        {{A::Position, A::Normal, A::Tangent, A::Color, A::TexCoord0, A::TexCoord1, A::TexCoord2,
          A::TexCoord3},
         {0, 12, 24, 40, 56, 64, 72, 80},
         88},
        {{A::Position, A::Normal, A::Tangent, A::TexCoord0}, {0, 12, 24, 40}, 48},
        {{A::Position, A::TexCoord1, A::BlendWeight, A::BlendIndices}, {0, 12, 20, 36}, 52},
    };
    for (const Case& c : cases) {
        std::uint32_t mask = 0;
        for (A a : c.attributes) {
            // One bit per attribute. A mask has no order of its own, so the lists in the table
            // must already be in enum order for the offsets to match.
            mask |= 1u << static_cast<int>(a);
        }
        const VertexLayout layout = VertexLayout::fromMask(mask);
        EXPECT_EQ(layout.stride(), c.stride);
        ASSERT_EQ(layout.attributes().size(), c.attributes.size());
        for (std::size_t i = 0; i < c.attributes.size(); ++i) {
            EXPECT_EQ(layout.offset(c.attributes[i]), c.offsets[i]);
        }
        // An attribute that is not in the layout has a negative offset, so check for this before
        // using the offset as a position in the record.
        EXPECT_EQ(layout.offset(A::Color) < 0,
                  std::find(c.attributes.begin(), c.attributes.end(), A::Color) == c.attributes.end());
    }
    EXPECT_EQ(VertexLayout::describe(A::BlendIndices).format, VertexAttributeFormat::SInt32);
}

TEST_F(MeshTest, VertexBufferHoldsInterleavedRecordsAndFollowsTheArrays) {
    auto mesh = quad();
    mesh->setColors(std::vector<glm::vec4>(4, glm::vec4(0.25f)));
    const VertexLayout& layout = mesh->vertexLayout();
    // Position 12 bytes, colour 16 and one UV set 8, which makes 36 bytes or 9 floats per vertex.
    // Vertex 2 therefore starts at float 18.
    ASSERT_EQ(layout.stride(), 12 + 16 + 8);
    EXPECT_EQ(mesh->getVertexBufferStride(), 36);

    ComputeBuffer buffer = mesh->getVertexBuffer();
    ASSERT_TRUE(buffer.isValid());
    EXPECT_TRUE(buffer.hasType(ComputeBufferType::Vertex));
    EXPECT_EQ(buffer.count(), 4u);
    const auto floats = buffer.getData<float>();
    ASSERT_EQ(floats.size(), 4u * 9u);
    // Vertex 2: position (1, 1, 0), colour 0.25, uv (1, 1).
    EXPECT_EQ(std::vector<float>(floats.begin() + 18, floats.begin() + 27),
              (std::vector<float>{1, 1, 0, 0.25f, 0.25f, 0.25f, 0.25f, 1, 1}));

    // A change of one attribute is written through to the same buffer.
    mesh->setColors(std::vector<glm::vec4>(4, glm::vec4(0.5f)));
    EXPECT_EQ(mesh->getVertexBuffer(), buffer);
    // The colour follows the three floats of the position. The handle fetched earlier shows the
    // new value, so holders need not fetch the buffer again after such a change.
    EXPECT_EQ(buffer.getData<float>()[18 + 3], 0.5f);
    // The flag stands for writes made to the buffer from outside; changes through the mesh's own
    // setters do not raise it.
    EXPECT_FALSE(mesh->vertexBufferModified());

    // A new attribute changes the layout: a new buffer.
    mesh->recalculateNormals();
    ComputeBuffer withNormals = mesh->getVertexBuffer();
    // Normals add 12 bytes to each record, 36 + 12 = 48, so a handle fetched before this no longer
    // belongs to the current layout.
    EXPECT_NE(withNormals, buffer);
    EXPECT_EQ(withNormals.stride(), 48u);

    mesh->getVertexBuffer(1);
    EXPECT_TRUE(hasError(log, "vertex stream 1 does not exist"));
    // A mesh without vertices has nothing to upload and gives an invalid buffer.
    EXPECT_FALSE(Mesh().getVertexBuffer().isValid());
}

TEST_F(MeshTest, KernelWritesMakeTheBufferTheSourceOfTruth) {
    auto mesh = quad();
    // The raw target is added to the vertex target, not put in its place.
    mesh->setVertexBufferTarget(ComputeBufferType::Raw);
    ComputeBuffer buffer = mesh->getVertexBuffer();
    EXPECT_TRUE(buffer.hasType(ComputeBufferType::Vertex | ComputeBufferType::Raw));

    // A kernel moves vertex 1 (position at offset 0 of record 1, stride 20).
    {
        // Writes through the buffer's view, as a kernel would, so the mesh's arrays do not take
        // part. The block ends the view before the mesh is asked about the change.
        auto bytes = buffer.view<std::byte>();
        const glm::vec3 moved(5, 6, 7);
        std::memcpy(bytes.data() + 20, &moved, sizeof moved);
    }
    EXPECT_TRUE(mesh->vertexBufferModified());
    EXPECT_EQ(mesh->vertices()[1], glm::vec3(0, 1, 0)); // stale until read back

    // A CPU write of another attribute keeps what the kernel wrote.
    mesh->setUVs(0, std::vector<glm::vec2>(4, glm::vec2(0.5f)));
    // Reading back copies the buffer into the arrays, clears the flag and brings the bounds up to
    // date with the moved vertex.
    ASSERT_TRUE(mesh->readBackVertexBuffer());
    EXPECT_FALSE(mesh->vertexBufferModified());
    EXPECT_EQ(mesh->vertices()[1], glm::vec3(5, 6, 7));
    EXPECT_EQ(mesh->uv(0)[3], glm::vec2(0.5f));
    expectNear(mesh->bounds().max(), {5, 6, 7});
}

TEST_F(MeshTest, CopyAndClear) {
    auto mesh = quad();
    mesh->setIndexFormat(IndexFormat::UInt32);
    mesh->setBoneWeights(std::vector<BoneWeight>(4, BoneWeight{{1, 0, 0, 0}, {1, 0, 0, 0}}));
    // Fetched before copying, so that the mesh already has a buffer which the copy could wrongly
    // share.
    ComputeBuffer original = mesh->getVertexBuffer();

    auto copy = mesh->copy();
    EXPECT_EQ(copy->name, "quad");
    EXPECT_EQ(copy->triangles(), mesh->triangles());
    EXPECT_EQ(copy->boneWeights(), mesh->boneWeights());
    EXPECT_EQ(copy->vertexLayout(), mesh->vertexLayout());
    EXPECT_NE(copy->getVertexBuffer(), original);
    // Changes the copy to show that the two meshes do not share their vertex arrays.
    copy->setVertices({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}});
    EXPECT_EQ(mesh->vertices()[0], glm::vec3(0.0f));

    mesh->clear();
    EXPECT_EQ(mesh->vertexCount(), 0);
    EXPECT_EQ(mesh->indexCount(), 0);
    // Clearing drops the vertices and indices but leaves one empty sub-mesh, so that triangles can
    // be set again at once; the index format is kept too.
    EXPECT_EQ(mesh->subMeshCount(), 1);
    EXPECT_TRUE(mesh->uv(0).empty());
    EXPECT_EQ(mesh->indexFormat(), IndexFormat::UInt32);
    EXPECT_EQ(mesh->vertexLayout().stride(), 0);
    EXPECT_FALSE(mesh->getVertexBuffer().isValid());
}

TEST_F(MeshTest, BlendShapeFramesBlendLinearly) {
    Mesh mesh("face");
    mesh.setVertices({{0, 0, 0}});
    ASSERT_TRUE(mesh.addBlendShapeFrame("smile", 50.0f, {{2, 0, 0}}));
    ASSERT_TRUE(mesh.addBlendShapeFrame("smile", 100.0f, {{2, 4, 0}}));
    // Weights within a shape must rise, because blending looks for the two frames around a weight;
    // 80 after 100 is refused.
    EXPECT_FALSE(mesh.addBlendShapeFrame("smile", 80.0f, {{0, 0, 0}}));
    EXPECT_TRUE(hasError(log, "frame weights must increase from 100"));
    EXPECT_FALSE(mesh.addBlendShapeFrame("frown", 100.0f, {}));
    EXPECT_TRUE(hasError(log, "0 vertex offsets for 1 vertices"));
    EXPECT_EQ(mesh.getBlendShapeIndex("smile"), 0);
    // The refused frame did not leave an empty shape behind, so the name is still unknown.
    EXPECT_EQ(mesh.getBlendShapeIndex("frown"), -1);

    const struct {
        float weight;
        glm::vec3 position;
    } cases[] = {{0, {0, 0, 0}},  {25, {1, 0, 0}},  {50, {2, 0, 0}},
                 {75, {2, 2, 0}}, {100, {2, 4, 0}}, {125, {2, 6, 0}}};
    // Weight 25 is half-way to the first frame and gives (1, 0, 0); 75 is half-way between the
    // frames and gives (2, 2, 0). Beyond the last frame its slope goes on: 125 adds half of (0, 4,
    // 0) to (2, 4, 0).
    for (const auto& c : cases) {
        // A fresh copy for each weight, as apply() writes into the list it is given; the normals
        // and tangents may be left empty.
        std::vector<glm::vec3> positions = mesh.vertices();
        mesh.blendShapes()[0].apply(c.weight, positions, {}, {});
        expectNear(positions[0], c.position);
    }
}
