// The GL sources of the fur kernels against their C++ classes (the reference): the same fixture dispatched
// on the CPU device and on the GL device must write the same records, within a tolerance per kernel
// (floating-point operations are ordered and rounded differently, and sin/cos differ in their last bits).

#include "KernelParity.h"
#include "PlumoGroomingTool/Shader/CardBound.h"
#include "PlumoGroomingTool/Shader/CardVertex.h"
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/CullingTriangle.h"
#include "PlumoGroomingTool/runtime/BitonicMergeSort.h"
#include "PlumoGroomingTool/runtime/CullAndSortController.h"
#include "PlumoGroomingTool/runtime/HairStrand.h"
#include "PlumoGroomingTool/runtime/HairStrandStruct.h"
#include "PlumoGroomingTool/runtime/MeshBufferData.h"
#include "PlumoGroomingTool/runtime/MeshProperties.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/VerletNode.h"
#include "PlumoGroomingTool/simulation/VerletRestPosition.h"
#include "engine/core/Log.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/GlComputeDevice.h"
#include "engine/gpu/ShaderProperty.h"
#include "engine/resources/Resources.h"
#include "support/ComputeDevices.h"

#include <algorithm>
#include <cstddef>
#include <epoxy/gl.h>
#include <fmt/format.h>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace PlumoGroomingTool;
using engine::ComputeBuffer;
using engine::ComputeDeviceChoice;
using engine::ComputeDevices;
using engine::ShaderProperty;

namespace {

using plumo::test::bufferOf;
using plumo::test::expectSameOnBothDevices;
using plumo::test::Written;

// Looks up a shader property id by name, for properties that the tests below bind by a literal
// name.
int id(const char* name) {
    return ShaderProperty::id(name);
}

/// A fixture of random but reproducible inputs.
struct Inputs {
    // Each test creates its `Inputs` inside the lambda that runs once per device, so both devices
    // get the same sequence from this seed. The methods share the generator, so the order of calls
    // is part of the fixture.
    std::mt19937 random{23};
    float uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }
    glm::vec3 vec3(float low, float high) {
        return {uniform(low, high), uniform(low, high), uniform(low, high)};
    }
    // An all-zero draw has no direction to normalise; the small push along y gives that case one.
    glm::vec3 unit() { return glm::normalize(vec3(-1.0f, 1.0f) + glm::vec3(0.0f, 0.01f, 0.0f)); }

    /// Baked source-mesh records around the origin.
    std::vector<MeshProperties> mesh(int count) {
        std::vector<MeshProperties> records;
        for (int i = 0; i < count; ++i) {
            // Normal and tangent are drawn independently and are therefore not perpendicular in
            // general. The handedness in the tangent's w alternates: +1 for even vertices, -1 for
            // odd ones.
            records.push_back({vec3(-1.0f, 1.0f), unit(), glm::vec4(unit(), i % 2 == 0 ? 1.0f : -1.0f)});
        }
        return records;
    }
    /// Strands of every kind: groomed with bend and twist, erased, rooted outside the mesh and, with
    /// `ungroomed`, not groomed yet.
    std::vector<HairStrand> strands(int count, int meshVertices, int clumps, bool ungroomed = true) {
        std::vector<HairStrand> result;
        for (int i = 0; i < count; ++i) {
            HairStrand s;
            // A random vertex index from 0 to `meshVertices` - 1, stored as a float like the
            // record's field.
            const auto corner = [&] {
                return static_cast<float>(random() % static_cast<unsigned>(meshVertices));
            };
            s.triangles = {corner(), corner(), corner()};
            // Weights of at least 0.1 keep the sum above zero; dividing by it makes the three add
            // up to 1.
            const glm::vec3 weights = vec3(0.1f, 1.0f);
            s.barycentricCoordinates = weights / (weights.x + weights.y + weights.z);
            // Strands 3, 10, 17 and so on get an x scale of exactly zero, which is the erased
            // case.
            s.scaleMatrix = {i % 7 == 3 ? 0.0f : uniform(0.5f, 2.0f), uniform(0.5f, 3.0f),
                             uniform(0.5f, 2.0f)};
            // With `ungroomed`, strands 1, 6, 11 and so on keep the default matrix of a new
            // `HairStrand`. Without it every strand gets a rotation and a small offset.
            if (i % 5 != 1 || !ungroomed) {
                s.rootAndOrientationMatrix = glm::rotate(glm::mat4(1.0f), uniform(-1.5f, 1.5f), unit());
                // Column 3 of a glm matrix is its translation, so this moves the root by up to
                // 0.01 per axis without touching the rotation.
                s.rootAndOrientationMatrix[3] = glm::vec4(vec3(-0.01f, 0.01f), 1.0f);
            }
            // Strands 0, 3, 6 and so on have a w of exactly zero, so the kernels meet that value
            // as well as positive and negative ones.
            s.bend = {uniform(-1.0f, 1.0f), 0.0f, uniform(-1.0f, 1.0f),
                      i % 3 == 0 ? 0.0f : uniform(-2.0f, 2.0f)};
            s.twist = {uniform(-3.0f, 3.0f), 0.0f, 0.0f, 0.0f};
            s.uv = {uniform(0.0f, 1.0f), uniform(0.0f, 1.0f)};
            s.uvOffset = {uniform(0.0f, 0.5f), uniform(0.0f, 0.5f)};
            s.windContribution = uniform(0.0f, 1.0f);
            // Every fourth strand has -1, no clump. The others draw from 0 to `clumps` inclusive,
            // so with 5 the largest index is 5, one more than the last of five clumps numbered
            // from 0.
            s.clumpIndices = i % 4 == 0 ? -1 : static_cast<int>(random() % static_cast<unsigned>(clumps + 1));
            s.clumpMask = uniform(0.0f, 1.0f);
            s.overrideColor = glm::vec4(vec3(0.0f, 1.0f), 1.0f);
            // Indices end at `meshVertices` - 1, so this one is just past the mesh. It is set
            // after all draws of the strand, so the random sequence is unaffected.
            if (i == count - 1) {
                s.triangles.x = static_cast<float>(meshVertices); // outside the mesh
            }
            result.push_back(s);
        }
        return result;
    }
    /// A card of `rows` rows of two vertices: x 0, height up to 0.12, z ±½ × width, colour (move weight,
    /// row).
    std::vector<CardVertex> card(int rows) {
        // Vertices come row by row, the negative side first, so row r holds vertices 2r and 2r +
        // 1.
        std::vector<CardVertex> vertices;
        for (int r = 0; r < rows; ++r) {
            // Position along the card, from 0 at the root to 1 at the tip. It needs at least two
            // rows, since a single one would divide zero by zero.
            const float f = static_cast<float>(r) / static_cast<float>(rows - 1);
            for (float side : {-0.5f, 0.5f}) {
                // The card narrows to half its width at the tip. With 6 rows, row 0 lies at z ±0.5
                // and row 5 at height 0.12 and z ±0.25. The texture coordinates use only part of
                // the texture: u is 0.125 or 0.375 and v runs from 0 to 0.5.
                vertices.push_back({{0.0f, 0.12f * f, side * (1.0f - 0.5f * f)},
                                    {1.0f, 0.0f, 0.0f},
                                    {0.0f, 0.0f, 1.0f, 1.0f},
                                    {f, static_cast<float>(r), 0.0f, 1.0f},
                                    {0.25f + 0.25f * side, 0.5f * f}});
            }
        }
        return vertices;
    }
};

// Strands need this conversion because the kernels read the packed `HairStrandStruct`, whose
// layout the last test checks, and not the `HairStrand` objects the fixture fills in.
ComputeBuffer strandBuffer(const std::vector<HairStrand>& strands) {
    return HairStrandStruct::createBuffer(strands);
}

class GlKernels : public plumo::test::GlKernelTest {
protected:
    // Gives a shader the same object placement for the clump and strand tests. The matrices hold
    // only rotation and translation, and the two scale factors are passed on their own.
    static void place(engine::ComputeShader& s) {
        s.setMatrix(ShaderID::LOCAL_TO_WORLD_MATRIX,
                    glm::translate(glm::mat4(1.0f), {0.5f, -1.0f, 2.0f}) *
                        glm::rotate(glm::mat4(1.0f), 0.7f, glm::normalize(glm::vec3(1, 2, 3))));
        // This must stay the same rotation as in the matrix above, without its translation: points
        // are moved by one and directions turned by the other, and they would no longer fit
        // together if only one changed.
        s.setMatrix(ShaderID::OBJECT_ROTATION_MATRIX,
                    glm::rotate(glm::mat4(1.0f), 0.7f, glm::normalize(glm::vec3(1, 2, 3))));
        s.setFloat(ShaderID::OBJECT_GLOBAL_SCALE, 1.5f);
        s.setFloat(ShaderID::EXTRA_SCALE, 0.8f);
    }
};

// The same input goes through two bake programs that differ in the size of the record they write:
// 10 words or 40 bytes for `MeshBaker`, 16 words or 64 bytes for `MeshBakerFull`.
TEST_F(GlKernels, TheBakesMatchTheReference) {
    // Source vertices with a stride of 80 bytes (position, normal, tangent, colour, UV, 8 more bytes), a
    // count that leaves the last group partly empty and a vertex count short of the buffer.
    for (const auto& [program, recordWords] : {std::pair{"MeshBaker", 10}, std::pair{"MeshBakerFull", 16}}) {
        expectSameOnBothDevices(program, 1e-6f, [&, program = program, recordWords = recordWords] {
            Inputs in;
            // 20 floats make one 80-byte vertex, so this is 300 vertices. The element count of the
            // buffer, the stride set on the shader and this factor all express the same vertex
            // size.
            std::vector<float> source(300 * 20);
            for (float& w : source) {
                w = in.uniform(-2.0f, 2.0f);
            }
            ComputeBuffer sourceBuffer(source.size() / 20, 80, engine::ComputeBufferType::Raw);
            sourceBuffer.setData(source);
            ComputeBuffer baked(300, static_cast<std::size_t>(recordWords) * 4);
            auto s = shader(program);
            s->setBuffer(0, id("sourceMeshData"), sourceBuffer);
            s->setBuffer(0, id("bakedMesh"), baked);
            s->setInt(ShaderID::VERTEX_BUFFER_STRIDE, 80);
            // The buffers hold 300 vertices, so the last ten records lie past the count. They are
            // part of the comparison, which shows a device that does not stop in time.
            s->setInt(id("verticesCount"), 290);
            // glm multiplies on the right, so a point is translated first and scaled afterwards:
            // the origin goes to (1, 2, 3) and then to (2, 6, 12). The uneven scale makes a
            // swapped axis or order visible.
            s->setMatrix(id("transformMatrix"),
                         glm::translate(glm::scale(glm::mat4(1.0f), {2, 3, 4}), {1, 2, 3}));
            // Deliberately not the rotation of the matrix above, which has none. A GL source that
            // used one matrix in place of the other would not match the reference.
            s->setMatrix(id("rotationMatrix"),
                         glm::rotate(glm::mat4(1.0f), 1.1f, glm::normalize(glm::vec3(3, 1, 2))));
            s->dispatch(0, 2, 1, 1);
            return Written{baked.getData<float>()};
        });
    }
}

// Runs the clump kernel with and without `IS_CHILD_CLUMP` on the same inputs. The parent points
// are bound in both cases, so the keyword is the only thing that changes.
TEST_F(GlKernels, TheClumpGuidePointsMatchTheReference) {
    for (bool child : {false, true}) {
        expectSameOnBothDevices(child ? "child clumps" : "clumps", 2e-5f, [&] {
            Inputs in;
            constexpr int rows = 5;
            // 40 guides with clump indices from -1 to 6. They are drawn before the mesh, and
            // swapping the two calls would change both.
            const auto guides = in.strands(40, 12, 6);
            ComputeBuffer mesh = bufferOf(in.mesh(12));
            ComputeBuffer clumps = strandBuffer(guides);
            // One position per guide and row, 200 in total.
            ComputeBuffer points(guides.size() * rows, sizeof(glm::vec4));
            std::vector<glm::vec4> parents;
            // Seven parents of five rows, so each index from 0 to 6 that a guide can carry has its
            // points.
            for (int i = 0; i < 7 * rows; ++i) {
                // Points 0, 9, 18 and 27 have a w of 0 and the others 1, so the kernel sees both
                // values within the data of a parent.
                parents.emplace_back(in.vec3(-1.0f, 1.0f), i % 9 == 0 ? 0.0f : 1.0f);
            }
            ComputeBuffer parentPoints = bufferOf(parents);
            // The last sample is above 1, so a device that limits the attraction where the other
            // does not gives itself away.
            ComputeBuffer attraction = bufferOf(std::vector<float>{0.0f, 0.3f, 0.6f, 1.2f});
            auto s = shader("ProceduralFurSetup");
            const int kernel = s->findKernel("UpdateClumpsPositionKernel");
            place(*s);
            s->setKeyword("IS_CHILD_CLUMP", child);
            s->setBuffer(kernel, ShaderID::SOURCE_MESH, mesh);
            s->setBuffer(kernel, id("clumpsBuffer"), clumps);
            s->setBuffer(kernel, ShaderID::CLUMP_POINTS_POSITION, points);
            s->setBuffer(kernel, id("parentClumpPointsPosition"), parentPoints);
            s->setBuffer(kernel, ShaderID::CLUMP_ATTRACTION_CURVE, attraction);
            s->setInt(ShaderID::CLUMP_Y_COORDINATES, rows);
            // The count is passed as a float and is 197 of 200. The last guide owns points 195 to
            // 199, so the limit falls inside its rows and not between two guides.
            s->setFloat(id("clumpPointsCount"), static_cast<float>(guides.size() * rows - 3));
            s->dispatch(kernel, 1, 1, 1);
            return Written{points.getData<float>()};
        });
    }
}

// Each variant writes one layer of fur and compares four outputs: the mesh vertices, the rest
// positions, the simulation nodes and the card bounds. The whole buffers are compared, including
// the parts that belong to no vertex of this layer.
TEST_F(GlKernels, TheStrandKernelMatchesTheReferenceUnderEveryKeyword) {
    // An ungroomed strand stands along its surface normal with its card normal along the surface tangent:
    // the side its card normal faces and its tangent's handedness are rounding noise (either device may
    // flip them). Ungroomed strands are checked where the surface is not written (their rest shape and
    // attributes).
    struct Variant {
        std::vector<std::string> keywords;
        float normalPercent;
        // Whether strands without a groom are included. It is off by default because such strands
        // can only be compared in the variant that leaves the surface unwritten.
        bool ungroomed = false;
    };
    const std::vector<Variant> variants = {{{}, 0.0f},
                                           {{}, 0.4f},
                                           {{"HAS_CLUMPS"}, 0.4f},
                                           {{"VERLET_ENABLED", "INIT_VERLET", "HAS_CLUMPS"}, 0.0f},
                                           {{"VERLET_ENABLED"}, 0.4f, true},
                                           {{"KEEP_STRAND_ATTRIBUTES"}, 0.4f}};
    for (const auto& [keywords, normalPercent, ungroomed] : variants) {
        // The name carries the percentage and the keywords, so a failure tells which variant it
        // came from.
        std::string name = fmt::format("strands, normal percent {}:", normalPercent);
        for (const auto& k : keywords) {
            name += " " + k;
        }
        expectSameOnBothDevices(name, 2e-5f, [&, normalPercent = normalPercent, ungroomed = ungroomed] {
            Inputs in;
            constexpr int rows = 6;
            const auto strands = in.strands(90, 16, 5, ungroomed);
            const auto card = in.card(rows);
            // 90 strands times 12 card vertices give 1080, the vertex count of the layer. The
            // buffers, the dispatch and the layer settings below are derived from it.
            const std::size_t vertices = strands.size() * card.size();
            ComputeBuffer mesh = bufferOf(in.mesh(16));
            ComputeBuffer strandRecords = strandBuffer(strands);
            ComputeBuffer cardRecords = bufferOf(card);
            // Two layers share the fur mesh: this one starts at vertex 10 and stops 7 vertices short.
            std::vector<float> before(static_cast<std::size_t>(vertices + 10) * 24, -9.0f);
            ComputeBuffer furMesh(vertices + 10, 96, engine::ComputeBufferType::Raw);
            furMesh.setData(before);
            std::vector<glm::vec4> guides;
            // Five clumps with one point per row, 30 in all. Strands draw clump indices up to 5,
            // which is one past the last of these clumps.
            for (int i = 0; i < 5 * rows; ++i) {
                guides.emplace_back(in.vec3(-1.0f, 1.0f), i % 7 == 0 ? 0.0f : 1.0f);
            }
            ComputeBuffer clumpPoints = bufferOf(guides);
            ComputeBuffer attraction = bufferOf(std::vector<float>{0.0f, 0.2f, 0.5f, 0.9f, 1.0f, 1.3f});
            // Two vertices of a card row share one record, which makes 540 for the layer. The five
            // extra ones correspond to the ten vertices in front of it, since vertex 10 maps to
            // record 5.
            ComputeBuffer rest(vertices / 2 + 5, sizeof(VerletRestPosition));
            ComputeBuffer nodes(vertices / 2 + 5, sizeof(VerletNode));
            // Every node starts at a recognisable position, so one that the kernel does not write
            // still has defined contents to compare.
            nodes.setData(std::vector<VerletNode>(vertices / 2 + 5, VerletNode::atRest({7, 7, 7})));

            auto s = shader("ProceduralFurSetup");
            const int kernel = s->findKernel("UpdateFurMeshKernel");
            place(*s);
            for (const auto& k : keywords) {
                s->enableKeyword(k);
            }
            s->setBuffer(kernel, ShaderID::SOURCE_MESH, mesh);
            s->setBuffer(kernel, id("hairStrandsBuffer"), strandRecords);
            s->setBuffer(kernel, id("cardMesh"), cardRecords);
            s->setBuffer(kernel, ShaderID::FUR_MESH_BUFFER, furMesh);
            s->setBuffer(kernel, ShaderID::CLUMP_POINTS_POSITION, clumpPoints);
            s->setBuffer(kernel, ShaderID::CLUMP_ATTRACTION_CURVE, attraction);
            s->setBuffer(kernel, id("_RestPositions"), rest);
            s->setBuffer(kernel, id("verletNodes"), nodes);
            // Slots no card starts at keep their value.
            ComputeBuffer bounds = bufferOf(
                std::vector<CardBound>(CardBound::slotsFor(vertices + 10), CardBound{{7, 7, 7}, 1.0f}));
            s->setBuffer(kernel, ShaderID::CARD_BOUNDS, bounds);
            s->setInt(ShaderID::CLUMP_Y_COORDINATES, rows);
            s->setInt(ShaderID::FUR_MESH_BUFFER_STRIDE, 96);
            s->setFloat(ShaderID::SOURCE_MESH_NORMAL_TO_STRAND_NORMAL_PERCENT, normalPercent);
            // 12 vertices per card. The kernel needs it to tell which strand and which card vertex
            // a mesh vertex belongs to, so it must match the card buffer.
            s->setInt(id("cardMeshVerticesCount"), static_cast<int>(card.size()));
            s->setInt(ShaderID::LAYER_VERTEX_START_INDEX, 10);
            // 1073 vertices are 89 whole cards and 5 vertices of the last one. The layer therefore
            // ends in the middle of a card, and that card belongs to the strand rooted outside the
            // mesh.
            s->setInt(ShaderID::LAYER_VERTICES_COUNT, static_cast<int>(vertices) - 7);
            // Adding 255 before dividing rounds up, so a partly filled last group is still
            // dispatched: 1080 vertices give 5 groups.
            s->dispatch(kernel, static_cast<int>((vertices + 255) / 256), 1, 1);
            return Written{furMesh.getData<float>(), rest.getData<float>(), nodes.getData<float>(),
                           bounds.getData<float>()};
        });
    }
}

// Runs the kernels in the order in which they depend on each other. `Initialize` builds the
// triangle records from the indices, `DistanceAndVisibility` appends the visible ones, two kernels
// assemble index lists, and the variant that only culls comes last. The outputs of every stage are
// compared.
TEST_F(GlKernels, TheCullingKernelsMatchTheReference) {
    // 200 strands of 4 triangles (a strip of 6 vertices each) scattered around a camera at the origin that
    // looks along +z: some inside the view, some crossing its border, some behind it; every second strand
    // thinned away by the level of detail; the last triangle has a vertex outside the fur mesh. The frustum
    // test per triangle and per card.
    struct Variant {
        const char* name;
        int frustumCulling;
        // Only set together with frustum culling in the variants below, where it switches the test
        // from single triangles to whole cards.
        int cardCulling;
    };
    for (const auto [name, frustumCulling, cardCulling] :
         {Variant{"level of detail only", 0, 0}, Variant{"culling", 1, 0},
          Variant{"culling per card", 1, 1}}) {
        expectSameOnBothDevices(name, 1e-6f, [&, frustumCulling = frustumCulling, cardCulling = cardCulling] {
            Inputs in;
            constexpr int strands = 200;
            // A fur vertex is 22 words or 88 bytes here, the stride set on the shader below.
            std::vector<float> furWords;
            std::vector<std::uint32_t> indices;
            std::vector<CardBound> cardBounds(CardBound::slotsFor(strands * 6));
            for (int s = 0; s < strands; ++s) {
                // The shift along z puts the roots between -3 and 9. The view reaches from 0.1 to
                // 8 along +z, so strands fall behind the camera and past the far plane as well as
                // inside.
                const glm::vec3 root = in.vec3(-6.0f, 6.0f) + glm::vec3(0.0f, 0.0f, 3.0f);
                // The index of the strand's first vertex, taken from the words written so far: 0,
                // 6, 12 and so on. It has to be read before the loop below appends to them.
                const auto first = static_cast<std::uint32_t>(furWords.size() / 22);
                CardBoundBuilder bound;
                for (int v = 0; v < 6; ++v) {
                    // Even vertices lie on one side and odd ones 0.05 beside them. The integer
                    // division v / 2 gives the row, so vertices 4 and 5 are both at height 0.2.
                    const glm::vec3 p =
                        root + glm::vec3(0.05f * static_cast<float>(v % 2), 0.1f * (v / 2), 0.0f);
                    bound.add(p);
                    furWords.insert(furWords.end(), {p.x, p.y, p.z});
                    // Only the position matters here; the other 19 words are padding that brings
                    // the vertex up to 22.
                    furWords.resize(furWords.size() + 19, 0.5f);
                }
                // The bound is stored under the card's first vertex and covers all six of its
                // vertices. A bound filed under another slot would cull the wrong card.
                cardBounds[CardBound::slotOf(first)] = bound.bound();
                for (std::uint32_t q = 0; q < 2; ++q) {
                    const std::uint32_t b = first + 2 * q;
                    // Two triangles per quad with a shared edge. For strand 0 the quads give 0 2
                    // 1, 1 2 3 and then 2 4 3, 3 4 5.
                    indices.insert(indices.end(), {b, b + 2, b + 1, b + 1, b + 2, b + 3});
                }
            }
            // This replaces the third index of the last triangle. The value is far beyond the 1200
            // vertices and still small enough to be exact as a float in the comparison.
            indices.back() = 1u << 20;
            const std::size_t triangleCount = indices.size() / 3;
            ComputeBuffer furMesh(furWords.size() / 22, 88, engine::ComputeBufferType::Raw);
            furMesh.setData(furWords);
            ComputeBuffer indexBuffer(indices.size(), sizeof(std::uint32_t), engine::ComputeBufferType::Raw);
            indexBuffer.setData(indices);
            ComputeBuffer triangles(triangleCount, sizeof(CullingTriangle));
            ComputeBuffer visible(triangleCount, sizeof(CullingTriangle), engine::ComputeBufferType::Append);
            // Appending starts at the counter, so it must be zero before the dispatch. Afterwards
            // it tells how many triangles were visible.
            visible.setCounterValue(0);
            ComputeBuffer bounds = bufferOf(cardBounds);
            ComputeBuffer triangleCards(triangleCount, sizeof(std::uint32_t));

            auto s = shader(CullAndSortController::CULLING_CS_NAME);
            const glm::mat4 viewProjection =
                glm::perspective(1.0f, 1.5f, 0.1f, 8.0f) * glm::lookAt(glm::vec3(0.0f), {0, 0, 1}, {0, 1, 0});
            s->setMatrix(ShaderID::ORBIX_MATRIX_MVP, viewProjection);
            s->setVector(ShaderID::WORLD_SPACE_CAMERA_POSITION, {0.1f, 0.2f, 0.3f, 0.0f});
            s->setInt(ShaderID::IS_FRUSTUM_CULLING_ENABLED, frustumCulling);
            s->setInt(ShaderID::IS_CARD_CULLING_ENABLED, cardCulling);
            s->setInt(ShaderID::LOD_SKIP_STRANDS_COUNT, 2);
            s->setFloat(ShaderID::LOD_STRANDS_DENSITY, 0.6f);
            s->setInt(ShaderID::VERTEX_BUFFER_STRIDE, 88);
            s->setInt(ShaderID::TRIANGLES_COUNT, static_cast<int>(triangleCount));
            // Rounded up to whole groups: 800 triangles give 4.
            const int groups = static_cast<int>((triangleCount + 255) / 256);
            const int initialize = s->findKernel("Initialize");
            s->setBuffer(initialize, ShaderID::MESH_INDEX_BUFFER, indexBuffer);
            s->setBuffer(initialize, ShaderID::TRIANGLES, triangles);
            s->setBuffer(initialize, ShaderID::TRIANGLE_CARDS, triangleCards);
            // This has to come first, because the distance and assembly kernels below read the
            // triangle records, and the culling ones the card of each triangle, from the buffers
            // bound here.
            s->dispatch(initialize, groups, 1, 1);
            const int distances = s->findKernel("DistanceAndVisibility");
            const int cullOnly = s->findKernel("FrustomCullingAndLodOnly");
            // Buffers are bound per kernel, so both culling kernels need the bounds and the
            // triangle cards even though they belong to the same shader.
            for (const int kernel : {distances, cullOnly}) {
                s->setBuffer(kernel, ShaderID::CARD_BOUNDS, bounds);
                s->setBuffer(kernel, ShaderID::TRIANGLE_CARDS, triangleCards);
            }
            s->setBuffer(distances, ShaderID::FUR_MESH_BUFFER, furMesh);
            s->setBuffer(distances, ShaderID::TRIANGLES, triangles);
            s->setBuffer(distances, ShaderID::VISIBLE_TRIANGLES, visible);
            s->dispatch(distances, groups, 1, 1);

            // The visible triangles in a canonical order (appends come in any order), assembled as indices.
            auto shown = visible.getData<CullingTriangle>();
            // The buffer has room for all triangles; only the first `counterValue` entries were
            // appended, and the rest must not enter the comparison.
            shown.resize(visible.counterValue());
            // The first two indices identify a triangle uniquely in this mesh, so the sort leaves
            // no ties and gives one order on both devices.
            std::sort(shown.begin(), shown.end(), [](const CullingTriangle& a, const CullingTriangle& b) {
                return std::tie(a.indices.x, a.indices.y) < std::tie(b.indices.x, b.indices.y);
            });
            // The sorted list goes into a buffer of its own. Feeding the append buffer straight to
            // the next kernel would assemble the indices in a different order on each device.
            ComputeBuffer shownBuffer(triangleCount, sizeof(CullingTriangle));
            shownBuffer.setData(shown);
            ComputeBuffer visibleIndices(indices.size(), sizeof(std::uint32_t),
                                         engine::ComputeBufferType::Raw);
            s->setInt(ShaderID::NUM_VISIBLE_TRIANGLES_COUNT, static_cast<int>(shown.size()));
            const int assembleVisible = s->findKernel("AssembleVisibleTrianglesIndices");
            s->setBuffer(assembleVisible, ShaderID::MESH_INDEX_BUFFER, visibleIndices);
            s->setBuffer(assembleVisible, ShaderID::VISIBLE_TRIANGLES_READ, shownBuffer);
            s->dispatch(assembleVisible, groups, 1, 1);
            // Keys in reverse order, assembled.
            std::vector<std::uint32_t> reversed(triangleCount);
            for (std::size_t k = 0; k < reversed.size(); ++k) {
                // Key 0 refers to triangle 799 and the last key to triangle 0. The result differs
                // from the original index order, so a kernel that ignored the keys would be
                // noticed.
                reversed[k] = static_cast<std::uint32_t>(triangleCount - 1 - k);
            }
            ComputeBuffer keys = bufferOf(reversed);
            ComputeBuffer sortedIndices(indices.size(), sizeof(std::uint32_t),
                                        engine::ComputeBufferType::Raw);
            const int assemble = s->findKernel("AssembleIndices");
            s->setBuffer(assemble, ShaderID::MESH_INDEX_BUFFER, sortedIndices);
            s->setBuffer(assemble, ShaderID::TRIANGLES, triangles);
            s->setBuffer(assemble, ShaderID::KEYS, keys);
            s->dispatch(assemble, groups, 1, 1);
            // This kernel is given the original index buffer, which is compared at the end. It
            // runs last because `Initialize` needs those indices as they were set up, before
            // anything may change them.
            s->setBuffer(cullOnly, ShaderID::FUR_MESH_BUFFER, furMesh);
            s->setBuffer(cullOnly, ShaderID::MESH_INDEX_BUFFER, indexBuffer);
            s->setBuffer(cullOnly, ShaderID::TRIANGLES, triangles);
            s->dispatch(cullOnly, groups, 1, 1);

            // `Written` takes floats, so the integers are converted by value. A float holds whole
            // numbers exactly up to 2^24, which is more than the largest index used here, 2^20.
            const auto asFloats = [](const ComputeBuffer& b) {
                std::vector<float> words;
                for (std::uint32_t w : b.getData<std::uint32_t>()) {
                    words.push_back(static_cast<float>(w));
                }
                return words;
            };
            std::vector<float> shownWords;
            for (const CullingTriangle& t : shown) {
                shownWords.insert(shownWords.end(), {static_cast<float>(t.indices.x),
                                                     static_cast<float>(t.strand), t.distance});
            }
            // Half the strands are thinned away (the last one's out-of-mesh corner makes it strand 0, kept);
            // the frustum culls more.
            EXPECT_GT(shown.size(), triangleCount / 20);
            EXPECT_LE(shown.size(), triangleCount / 2 + 3);
            std::vector<float> triangleWords;
            for (const CullingTriangle& t : triangles.getData<CullingTriangle>()) {
                // The third index is used here because it is the one that holds the out-of-range
                // value of the last triangle.
                triangleWords.insert(triangleWords.end(), {static_cast<float>(t.indices.z),
                                                           static_cast<float>(t.strand), t.distance});
            }
            return Written{triangleWords,
                           shownWords,
                           asFloats(visibleIndices),
                           asFloats(sortedIndices),
                           asFloats(indexBuffer),
                           asFloats(triangleCards)};
        });
    }
}

// The tolerance is 0 because the result is a list of keys, where a single swapped pair is a real
// difference. Equal distances are common, so the order is only reproducible if ties are decided
// the same way on both devices.
TEST_F(GlKernels, TheBitonicSortGivesTheReferenceOrder) {
    // 2^12 keys, 3000 real triangles with many equal distances (ties keep the smaller key first) and culled
    // ones at minus the maximum, the rest filler.
    expectSameOnBothDevices("sort", 0.0f, [&] {
        Inputs in;
        std::vector<CullingTriangle> triangles(3000);
        for (std::size_t i = 0; i < triangles.size(); ++i) {
            triangles[i].strand = static_cast<std::uint32_t>(i);
            // Rounding down leaves about 50 different distances for 2727 triangles, so each is
            // shared by dozens of them. Every eleventh triangle, 273 in all, gets the lowest
            // possible float instead.
            triangles[i].distance =
                i % 11 == 0 ? -std::numeric_limits<float>::max() : std::floor(in.uniform(0.0f, 50.0f));
        }
        ComputeBuffer values = bufferOf(triangles);
        // A bitonic sort works on a power of two, so the 3000 triangles are padded to 4096 keys.
        // The last 1096 keys have no triangle behind them.
        ComputeBuffer keys(4096, sizeof(std::uint32_t));
        BitonicMergeSort sort(shader(CullAndSortController::BITONIC_SORT_CS_NAME));
        // Must come before the sort: the key buffer is created without contents, and this call
        // supplies the starting keys.
        sort.inizialize(keys);
        sort.sort(keys, values);
        const auto sorted = keys.getData<std::uint32_t>();
        std::vector<float> words;
        for (std::uint32_t key : sorted) {
            words.push_back(static_cast<float>(key));
        }
        return Written{words};
    });
}

/// The byte offset and array stride GL gives a member of a record in a kernel's storage block.
struct GlMember {
    // Stays -1 when the member is not found, which no real offset or stride can equal.
    int offset = -1;
    int stride = -1;
};

// Asks a linked program for a member by its full GL name. A missing name gives the default -1
// values instead of an assertion, because fatal gtest assertions can only be used in functions
// that return void; the caller's checks then fail and report the name.
GlMember memberOf(unsigned program, const std::string& name) {
    const GLuint index = glGetProgramResourceIndex(program, GL_BUFFER_VARIABLE, name.c_str());
    if (index == GL_INVALID_INDEX) {
        return {};
    }
    // The order of this list decides the order of `values`: offset first, then stride.
    const GLenum properties[] = {GL_OFFSET, GL_TOP_LEVEL_ARRAY_STRIDE};
    GLint values[2] = {-1, -1};
    glGetProgramResourceiv(program, GL_BUFFER_VARIABLE, index, 2, properties, 2, nullptr, values);
    return {values[0], values[1]};
}

// Compares the layout the GL programs use with the C++ structs that fill the same buffers. It
// needs only linked programs, no dispatch. Both offset and record size matter: a wrong size would
// leave element 0 correct and shift all later ones.
TEST_F(GlKernels, SharedRecordsHaveTheSameLayoutInGlslAndCpp) {
    struct Member {
        // Name within the record only; the test puts the array name and [0] in front. A trailing
        // [0] here marks a member that is an array in GLSL, which GL lists under its first
        // element.
        const char* glsl;
        std::size_t offset;
    };
    struct Record {
        const char* program;
        const char* kernel;
        // The keywords under which the kernel declares the block. The two simulation records need
        // theirs, since their buffers are only part of the program when the simulation is enabled.
        std::vector<std::string> keywords;
        const char* array; // the block's record array
        std::size_t size;
        std::vector<Member> members;
    };
    const std::vector<Record> records = {
        {"ProceduralFurSetup",
         "UpdateFurMeshKernel",
         {},
         "strands",
         sizeof(HairStrandStruct),
         {{"bend[0]", offsetof(HairStrandStruct, bend)},
          {"scaleMatrix[0]", offsetof(HairStrandStruct, scaleMatrix)},
          {"rootAndOrientationMatrix[0]", offsetof(HairStrandStruct, rootAndOrientationMatrix)},
          {"uv[0]", offsetof(HairStrandStruct, uv)},
          {"uvOffset[0]", offsetof(HairStrandStruct, uvOffset)},
          {"triangles[0]", offsetof(HairStrandStruct, triangles)},
          {"barycentricCoordinates[0]", offsetof(HairStrandStruct, barycentricCoordinates)},
          {"windContribution", offsetof(HairStrandStruct, windContribution)},
          {"clumpIndices", offsetof(HairStrandStruct, clumpIndices)},
          {"clumpMask", offsetof(HairStrandStruct, clumpMask)},
          {"twist[0]", offsetof(HairStrandStruct, twist)},
          {"overrideColor[0]", offsetof(HairStrandStruct, overrideColor)}}},
        {"ProceduralFurSetup",
         "UpdateFurMeshKernel",
         {},
         "sourceVertices",
         sizeof(MeshProperties),
         {{"sourceVertex[0]", offsetof(MeshProperties, sourceVertex)},
          {"sourceNormal[0]", offsetof(MeshProperties, sourceNormal)},
          {"sourceTangent[0]", offsetof(MeshProperties, sourceTangent)}}},
        {"ProceduralFurSetup",
         "UpdateFurMeshKernel",
         {},
         "card",
         sizeof(CardVertex),
         {{"position[0]", offsetof(CardVertex, position)},
          {"normal[0]", offsetof(CardVertex, normal)},
          {"tangent[0]", offsetof(CardVertex, tangent)},
          {"color[0]", offsetof(CardVertex, color)},
          {"uv[0]", offsetof(CardVertex, uv)}}},
        {"ProceduralFurSetup",
         "UpdateFurMeshKernel",
         {},
         "bounds",
         sizeof(CardBound),
         {{"centre", offsetof(CardBound, centre)}, {"radius", offsetof(CardBound, radius)}}},
        {"ProceduralFurSetup",
         "UpdateFurMeshKernel",
         {"VERLET_ENABLED", "INIT_VERLET"},
         "restPositions",
         sizeof(VerletRestPosition),
         {{"position", offsetof(VerletRestPosition, position)},
          {"windWeight", offsetof(VerletRestPosition, windWeight)},
          {"sourceNormal", offsetof(VerletRestPosition, sourceNormal)},
          {"halfWidth", offsetof(VerletRestPosition, halfWidth)}}},
        {"ProceduralFurSetup",
         "UpdateFurMeshKernel",
         {"VERLET_ENABLED", "INIT_VERLET"},
         "nodes",
         sizeof(VerletNode),
         {{"position", offsetof(VerletNode, position)},
          {"strandPosition", offsetof(VerletNode, strandPosition)},
          {"previousPosition", offsetof(VerletNode, previousPosition)},
          {"pinned", offsetof(VerletNode, pinned)},
          {"tangent", offsetof(VerletNode, tangent)},
          {"halfWidth", offsetof(VerletNode, halfWidth)},
          {"normal", offsetof(VerletNode, normal)},
          {"restLength", offsetof(VerletNode, restLength)}}},
        {"BitonicSort",
         "BitonicSort",
         {},
         "triangles",
         sizeof(CullingTriangle),
         {{"indices[0]", offsetof(CullingTriangle, indices)},
          {"strand", offsetof(CullingTriangle, strand)},
          {"distance", offsetof(CullingTriangle, distance)}}},
    };
    ComputeDevices::choose(ComputeDeviceChoice::Gl);
    // Null unless the GL device is the active one, so the choice above must come first and the
    // assertion guards the calls below.
    auto* device = dynamic_cast<engine::GlComputeDevice*>(ComputeDevices::active());
    ASSERT_NE(device, nullptr);
    for (const Record& record : records) {
        auto s = shader(record.program);
        for (const auto& k : record.keywords) {
            s->enableKeyword(k);
        }
        // The program depends on the enabled keywords, so it is requested only after they have
        // been set for this record.
        const unsigned program = device->program(*s, s->findKernel(record.kernel));
        ASSERT_NE(program, 0u) << record.kernel;
        for (const Member& m : record.members) {
            // For example "strands[0].bend[0]" for the first member of the first record.
            const std::string name = std::string(record.array) + "[0]." + m.glsl;
            const GlMember found = memberOf(program, name);
            // These checks do not stop the test, so one run lists every member that is out of
            // place.
            EXPECT_EQ(found.offset, static_cast<int>(m.offset)) << record.kernel << ": " << name;
            EXPECT_EQ(found.stride, static_cast<int>(record.size)) << record.kernel << ": " << name;
        }
    }
}

} // namespace
