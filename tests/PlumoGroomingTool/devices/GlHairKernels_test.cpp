// The GL sources of the curve-hair kernel and the fur mesh copy against their C++ classes (the reference):
// the same fixture dispatched on the CPU device and on the GL device must write the same records, within a
// tolerance per case (floating-point operations are ordered and rounded differently).

#include "KernelParity.h"
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/HairProperty.h"
#include "PlumoGroomingTool/Shader/HairSurfaceFrame.h"
#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/VerletProperty.h"
#include "PlumoGroomingTool/hair/HairStrandPointStruct.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/MeshBufferData.h"
#include "PlumoGroomingTool/runtime/MeshProperties.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/ColliderHelper.h"
#include "PlumoGroomingTool/simulation/ColliderStruct.h"
#include "PlumoGroomingTool/simulation/VerletNode.h"
#include "engine/core/Log.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/GlComputeDevice.h"
#include "engine/gpu/ShaderProperty.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"
#include "support/ComputeDevices.h"

#include <algorithm>
#include <cstddef>
#include <epoxy/gl.h>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using namespace PlumoGroomingTool;
using engine::ComputeBuffer;
using engine::ComputeDeviceChoice;
using engine::ComputeDevices;

namespace {

using plumo::test::bufferOf;
using plumo::test::expectSameOnBothDevices;
using plumo::test::Written;

// Looks up the integer id of a shader property by name, for the buffers this file binds by a
// literal name instead of a `ShaderID` or property constant.
int id(const char* name) {
    return engine::ShaderProperty::id(name);
}

// Adds nothing to the base fixture; it only gives the tests below their own suite name.
class GlHairKernels : public plumo::test::GlKernelTest {};

// The kernel only moves data, so the tolerance is 0: a single differing value fails the case, with
// no rounding to excuse it.
TEST_F(GlHairKernels, TheFurMeshCopyMatchesTheReference) {
    // A stride of 96 bytes (the record and 8 more) and fewer records than vertices.
    expectSameOnBothDevices("CopyMeshBuffer", 0.0f, [] {
        // The generator is created inside the lambda with a fixed seed. The lambda runs once per
        // device, so both runs start from the same state and draw identical inputs; a generator
        // shared between the runs would give the second one different data.
        std::mt19937 random(5);
        // 24 floats make one 96-byte vertex, so these 3120 values fill the 130 vertices of the raw
        // buffer below. The stride set on the shader has to agree with both numbers.
        std::vector<float> source(130 * 24);
        for (float& w : source) {
            w = std::uniform_real_distribution<float>(-3.0f, 3.0f)(random);
        }
        ComputeBuffer sourceBuffer(130, 96, engine::ComputeBufferType::Raw);
        sourceBuffer.setData(source);
        // Room for 120 records against 130 source vertices: the last ten vertices have no slot to
        // land in.
        ComputeBuffer copied(120, sizeof(MeshBufferData));
        auto s = shader("MeshBufferToNativeCode");
        s->setInt(ShaderID::VERTEX_BUFFER_STRIDE, 96);
        s->setBuffer(0, id("sourceMeshData"), sourceBuffer);
        s->setBuffer(0, id("copiedData"), copied);
        s->dispatch(0, 1, 1, 1);
        return Written{copied.getData<float>()};
    });
}

/// A fixture of the curve-hair kernel: strands of 9 points in blocks of 16 threads, skinned onto a small
/// random mesh or fixed in object space, with point colours for some.
struct HairFixture {
    static constexpr int STRAND_POINTS = 9;
    // 37 strands of 9 points give 333 points, and the mesh buffer of the kernel test holds two
    // vertices for each of them.
    static constexpr int STRANDS = 37;
    // The methods below all draw from this one generator, so the inputs depend on the order in
    // which a test calls them. Adding or moving a draw changes everything drawn after it, though
    // equally on both devices.
    std::mt19937 random{11};

    float uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }
    glm::vec3 vec3(float low, float high) {
        // The elements of a braced list are evaluated left to right, so x, y and z take their
        // draws in a fixed order.
        return {uniform(low, high), uniform(low, high), uniform(low, high)};
    }

    // Twenty vertices on a sphere of radius 0.5 around the origin, with normals pointing outwards.
    // The tangent is the same for every vertex and is not made perpendicular to the normal.
    std::vector<MeshProperties> mesh() {
        std::vector<MeshProperties> records;
        for (int i = 0; i < 20; ++i) {
            const glm::vec3 p = glm::normalize(vec3(-1.0f, 1.0f)) * 0.5f;
            records.push_back({p, glm::normalize(p), glm::vec4(1, 0, 0, 1)});
        }
        return records;
    }
    /// Points of strands on random triangles when `skinned` (strand 5, with `outside`, on a triangle outside
    /// the mesh), else in object space; with `onTheLine`, their roots lie where x + y = 0 and z = 0.
    std::vector<HairStrandPointStruct> points(bool skinned, bool outside, bool onTheLine) {
        std::vector<HairStrandPointStruct> records;
        for (int s = 0; s < STRANDS; ++s) {
            // Starting at 0.1 keeps the sum of the weights above zero, so the division below that
            // makes them add up to 1 is well defined.
            const glm::vec3 weights = vec3(0.1f, 1.0f);
            // Vertex indices are stored as floats and run from 0 to 19. Index 20 is one past the
            // last of the 20 mesh vertices, which puts strand 5 outside. That case also skips a
            // draw, so the strands after it differ from those of a fixture without `outside`.
            const glm::vec3 corners(static_cast<float>(random() % 20), static_cast<float>(random() % 20),
                                    static_cast<float>(s == 5 && outside ? 20 : random() % 20));
            const float along = uniform(-1.0f, 1.0f);
            const glm::vec3 root =
                onTheLine ? glm::vec3(along, -along, 0.0f) : glm::normalize(vec3(-1.0f, 1.0f)) * 0.5f;
            // The random part moves y by at most 0.5 around 1, so y stays at or above 0.5 and the
            // vector to normalise cannot have zero length. Strands start out roughly upwards.
            glm::vec3 direction = glm::normalize(vec3(-0.5f, 0.5f) + glm::vec3(0.0f, 1.0f, 0.0f));
            for (int i = 0; i < STRAND_POINTS; ++i) {
                HairStrandPointStruct p;
                // Points are 0, 0.05, 0.1 and so on up to 0.4 away from the root, so point 0 is
                // the root itself.
                const float distance = 0.05f * static_cast<float>(i);
                // The two kinds of strand use the record differently. A skinned point stores its
                // triangle, weights, rotation and distance to the root. An unskinned one stores
                // its object-space position in `barycentricCoordinate` and leaves the other
                // placement fields at their defaults.
                if (skinned) {
                    p.barycentricCoordinate = weights / (weights.x + weights.y + weights.z);
                    p.triangleIndices = corners;
                    p.rotationDiffFromNormal = HairSurfaceFrame::rotationFromNormal(direction);
                    p.distanceToRoot = distance;
                } else {
                    // The offset is measured from the root along the current direction, not from
                    // the previous point. Because the direction drifts, neighbouring points are
                    // not exactly 0.05 apart.
                    p.barycentricCoordinate = root + direction * distance;
                }
                p.uv = {uniform(0.0f, 1.0f), uniform(0.0f, 1.0f)};
                records.push_back(p);
                // The drift is at most 0.3 per axis, about 0.52 in length. That is shorter than
                // the unit direction it is added to, so the sum keeps a length above zero and the
                // strand curves gently.
                direction = glm::normalize(direction + vec3(-0.3f, 0.3f));
            }
        }
        return records;
    }
};

/// A distance field of a ball of radius 0.45 at the origin on a grid of 12 cells of 0.1 from (−0.6, −0.6,
/// −0.6).
std::vector<float> ballField() {
    // x runs fastest, then y, then z, so cell (x, y, z) is value x + 12 * (y + 12 * z) of 1728.
    // The origin, cell size and cell counts passed to the shader must describe this same grid.
    std::vector<float> values;
    for (int z = 0; z < 12; ++z) {
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x) {
                // The distance is taken at the cell centre, hence the half. Cell (0, 0, 0) has its
                // centre at -0.55 on each axis, 0.953 from the origin, and stores about 0.503;
                // cell (5, 5, 5) at -0.05 stores about -0.363. Negative values are inside the
                // ball.
                const glm::vec3 centre = glm::vec3(-0.6f) + (glm::vec3(x, y, z) + 0.5f) * 0.1f;
                values.push_back(glm::length(centre) - 0.45f);
            }
        }
    }
    return values;
}

// Each variant builds the whole input afresh per device, dispatches the kernel `steps` times on
// the same buffers and returns the simulation nodes together with the mesh vertices. Comparing the
// nodes as well shows a difference in the simulation directly and not only through the strips
// built from it.
TEST_F(GlHairKernels, TheHairKernelMatchesTheReferenceUnderEveryKeyword) {
    // Tolerances: placement and strips 2e-5 (sin, cos and operation order); a simulated strand 1e-4 (the
    // rounding of eight shape iterations and collisions). The wind is compared in an unmoved object
    // (a strand's gust phase hashes its root's bits, the same on both devices).
    // A strand on a triangle outside the mesh collapses onto the object's origin: stepped inside the field
    // its zero-length segments take their directions from rounding noise, so it is left out there.
    struct Variant {
        const char* name;
        // `COLLIDE_WITH_SOURCE_MESH` in this list also changes the input: it keeps strand 5 on the
        // mesh.
        std::vector<std::string> keywords;
        // Selects what the point records hold, so it has to agree with `IS_SKINNED` in the
        // keywords. Otherwise object-space positions would be read as weights, or the reverse.
        bool skinned;
        // Number of dispatches. The nodes written by one are the input of the next, so rounding
        // differences add up over the steps.
        int steps;
        // A strength above zero also places the roots on the x + y = 0 line and leaves the object
        // unmoved.
        float wind;
        float tolerance;
    };
    const std::vector<Variant> variants = {
        {"unskinned, at rest", {}, false, 1, 0.0f, 2e-5f},
        {"skinned, at rest", {"IS_SKINNED"}, true, 1, 0.0f, 2e-5f},
        {"skinned, initialised and stepped",
         {"IS_SKINNED", "INITIALIZE_VERLET_NODES", "VERLET_ENABLED"},
         true,
         1,
         0.0f,
         1e-4f},
        {"skinned, stepped with colliders and the field",
         {"IS_SKINNED", "VERLET_ENABLED", "HAS_COLLIDERS", "COLLIDE_WITH_SOURCE_MESH"},
         true,
         4,
         0.0f,
         1e-4f},
        {"unskinned, forward collisions",
         {"VERLET_ENABLED", "HAS_COLLIDERS", "USE_FORWARD_COLLISION", "COLLIDE_WITH_SOURCE_MESH"},
         false,
         4,
         0.0f,
         1e-4f},
        {"wind through the distortion texture", {"VERLET_ENABLED", "HAS_COLLIDERS"}, false, 4, 3.0f, 1e-4f},
    };
    for (const Variant& v : variants) {
        expectSameOnBothDevices(v.name, v.tolerance, [&] {
            HairFixture in;
            const int points = HairFixture::STRANDS * HairFixture::STRAND_POINTS;
            ComputeBuffer mesh = bufferOf(in.mesh());
            const bool windy = v.wind > 0.0f;
            const bool inField =
                std::ranges::find(v.keywords, "COLLIDE_WITH_SOURCE_MESH") != v.keywords.end();
            ComputeBuffer pointBuffer = bufferOf(in.points(v.skinned, !inField, windy));
            // One node per strand point. The positions are random and unrelated to the strands, so
            // a variant that simulates without `INITIALIZE_VERLET_NODES` starts with its nodes
            // scattered through a cube from -0.6 to 0.6.
            std::vector<VerletNode> initial(static_cast<std::size_t>(points));
            for (VerletNode& node : initial) {
                node = VerletNode::atRest(in.vec3(-0.6f, 0.6f));
            }
            ComputeBuffer nodes = bufferOf(initial);
            std::vector<float> shape;
            // One value per point along the strand, falling from 1.0 at the root to 0.2 at the
            // ninth point.
            for (int i = 0; i < HairFixture::STRAND_POINTS; ++i) {
                shape.push_back(1.0f - 0.1f * static_cast<float>(i));
            }
            ComputeBuffer shapeBuffer = bufferOf(shape);
            std::vector<glm::vec4> colors;
            // 313 colours for 333 points: strands 0 to 33 are covered completely, strand 34 lacks
            // its last two and strands 35 and 36 have none. This exercises the end of the colour
            // buffer in the middle of a strand as well as past it.
            for (int i = 0; i < points - 20; ++i) { // the last strands take the material's colour
                colors.emplace_back(in.vec3(0.0f, 1.0f), 1.0f);
            }
            ComputeBuffer colorBuffer = bufferOf(colors);
            ComputeBuffer vertices(static_cast<std::size_t>(2 * points), 96, engine::ComputeBufferType::Raw);
            // The marker value makes untouched words visible. If one device writes a word that the
            // other leaves alone, the comparison sees -7 against the written value.
            vertices.setData(std::vector<float>(static_cast<std::size_t>(2 * points * 24), -7.0f));
            // The first record has `SPHERE_COLLIDER_ID` in place of a second position, and the
            // second has two real positions, so both forms of the record are used. The count set
            // below must match this list.
            const std::vector<ColliderStruct> colliders = {
                {{0.3f, 0.7f, 0.0f}, ColliderHelper::SPHERE_COLLIDER_ID, 0.2f},
                {{-0.5f, 0.6f, -0.2f}, {-0.1f, 0.8f, 0.3f}, 0.12f}};
            ComputeBuffer colliderBuffer = bufferOf(colliders);
            ComputeBuffer field = bufferOf(ballField());
            auto texture = std::make_shared<engine::Texture2D>(5, 3, engine::TextureFormat::RGBAFloat);
            std::vector<glm::vec4> texels;
            for (int i = 0; i < 15; ++i) {
                texels.emplace_back(in.vec3(0.0f, 1.0f), 1.0f);
            }
            texture->setPixels(texels);
            // The same texels go to the kernel as a texture and as a plain buffer, so the wind is
            // the same whichever of the two is read. The buffer carries no dimensions, so width,
            // height and repeat are passed separately and must match the 5 by 3 texture.
            ComputeBuffer texelBuffer = bufferOf(texels);

            auto s = shader(HairProperty::HAIR_RENDERER_CS_NAME);
            const int kernel = s->findKernel(HairProperty::ALL_IN_ONE_KERNEL);
            for (const auto& keyword : v.keywords) {
                s->enableKeyword(keyword);
            }
            const glm::mat4 rotation =
                windy ? glm::mat4(1.0f)
                      : glm::rotate(glm::mat4(1.0f), 0.4f, glm::normalize(glm::vec3(1, 2, 3)));
            // The rotation is applied first and the shift after it. The matrix below must hold the
            // same rotation without the shift, since directions must not be translated.
            s->setMatrix(ShaderID::LOCAL_TO_WORLD_MATRIX,
                         windy ? rotation
                               : glm::translate(glm::mat4(1.0f), {0.05f, -0.02f, 0.03f}) * rotation);
            s->setMatrix(ShaderID::OBJECT_ROTATION_MATRIX, rotation);
            s->setBuffer(kernel, HairProperty::HAIR_STRAND_POINTS, pointBuffer);
            s->setBuffer(kernel, VerletProperty::VERLET_NODES, nodes);
            s->setBuffer(kernel, HairProperty::STRAND_SHAPE_BUFFER, shapeBuffer);
            s->setBuffer(kernel, HairProperty::HAIR_STRAND_COLORS, colorBuffer);
            s->setBuffer(kernel, ShaderID::FUR_MESH_BUFFER, vertices);
            s->setBuffer(kernel, ShaderID::SOURCE_MESH, mesh);
            s->setBuffer(kernel, ShaderID::COLLIDER_BUFFER, colliderBuffer);
            s->setBuffer(kernel, SDFColliderProperty::SIGNED_DISTANCE_FIELD_READ_ONLY, field);
            s->setBuffer(kernel, HairProperty::WIND_DISTORTION_TEXELS, texelBuffer);
            s->setTexture(kernel, ShaderID::WIND_DISTORTION_MAP, texture);
            s->setInt(HairProperty::WIND_DISTORTION_WIDTH, 5);
            s->setInt(HairProperty::WIND_DISTORTION_HEIGHT, 3);
            s->setBool(HairProperty::WIND_DISTORTION_REPEAT, true);
            s->setInt(ShaderID::FUR_MESH_BUFFER_STRIDE, 96);
            s->setInt(VerletProperty::STRAND_POINTS_COUNT, HairFixture::STRAND_POINTS);
            // The smallest power of two that holds the 9 points of a strand. The dispatch below
            // counts 16 threads per strand for the same reason, 592 in total, so the two must
            // change together with `STRAND_POINTS`.
            s->setInt(VerletProperty::NEAREST_POW, 16);
            s->setInt(VerletProperty::VERLET_NODES_COUNT, points);
            s->setVector(VerletProperty::WORLD_SPACE_CAMERA_POS, {0.3f, 0.5f, 3.0f, 0.0f});
            s->setFloat(HairProperty::STRANDS_WIDTH, 0.01f);
            s->setFloat(HairProperty::EXTRA_SCALE, 1.2f);
            s->setFloat(ShaderID::SOURCE_MESH_NORMAL_TO_STRAND_NORMAL_PERCENT, 0.7f);
            s->setVector(VerletProperty::GRAVITY, {0.0f, -2.0f, 0.0f, 0.0f});
            s->setFloat(VerletProperty::DECAY, 0.95f);
            s->setFloat(ShaderID::DELTA_TIME, 1.0f / 30.0f);
            // The step size below is the reciprocal of this count, so the eight iterations add up
            // to one whole step. Change both together.
            s->setInt(VerletProperty::SOLVER_ITERATIONS, 8);
            s->setFloat(VerletProperty::STEP_SIZE, 1.0f / 8.0f);
            s->setFloat(VerletProperty::SHAPE_CONSTRAINT_ROOT, 3.0f);
            s->setFloat(VerletProperty::SHAPE_CONSTRAINT_TIP, 0.5f);
            s->setInt(VerletProperty::NUMBER_OF_FIXED_NODES_IN_STRAND, 1);
            s->setVector(ShaderID::WIND_DIRECTION, {0.6f, 0.0f, 0.8f, 0.0f});
            s->setFloat(ShaderID::WIND_STRENGTH, v.wind);
            s->setFloat(ShaderID::WIND_GUST, 0.7f);
            s->setInt(ShaderID::COLLIDERS_COUNT, 2);
            s->setFloat(SDFColliderProperty::COLLISION_MARGIN, 0.01f);
            // Origin, cell size and counts restate the grid of `ballField`: 12 cells of 0.1 reach
            // from -0.6 to 0.6 on each axis.
            s->setVector(SDFColliderProperty::ORIGIN, {-0.6f, -0.6f, -0.6f, 0.0f});
            s->setFloat(SDFColliderProperty::CELL_SIZE, 0.1f);
            s->setInt(SDFColliderProperty::NUM_CELLS_X, 12);
            s->setInt(SDFColliderProperty::NUM_CELLS_Y, 12);
            s->setInt(SDFColliderProperty::NUM_CELLS_Z, 12);
            for (int step = 0; step < v.steps; ++step) {
                // The clock moves by 0.1 per step while `DELTA_TIME` stays at 1/30; the two are
                // set independently.
                s->setFloat(ShaderID::TIME, 0.1f * static_cast<float>(step));
                s->dispatch(kernel, CSThread::toCsGroups(HairFixture::STRANDS * 16), 1, 1);
                // Only the first step may initialise the nodes. With the keyword left on, each
                // later step would start over and discard the simulated state.
                s->disableKeyword(HairProperty::INITIALIZE_VERLET_NODES);
            }
            return Written{nodes.getData<float>(), vertices.getData<float>()};
        });
    }
}

// Runs on GL only and dispatches nothing. It asks the linked program where it places each member
// and compares that with the C++ struct, because the buffers are filled as raw bytes and a shifted
// member would be read as a different one.
TEST_F(GlHairKernels, TheHairRecordsHaveTheSameLayoutInGlslAndCpp) {
    ComputeDevices::choose(ComputeDeviceChoice::Gl);
    // The cast gives null when the active device is not the GL one, and the assertion then ends
    // the test before the pointer is used.
    auto* device = dynamic_cast<engine::GlComputeDevice*>(ComputeDevices::active());
    ASSERT_NE(device, nullptr);
    auto s = shader(HairProperty::HAIR_RENDERER_CS_NAME);
    // The keywords must be on before the program is requested, because a buffer block that is
    // compiled out has no members to look up.
    for (const char* keyword : {"IS_SKINNED", "VERLET_ENABLED", "HAS_COLLIDERS"}) {
        s->enableKeyword(keyword);
    }
    const unsigned program = device->program(*s, s->findKernel(HairProperty::ALL_IN_ONE_KERNEL));
    ASSERT_NE(program, 0u);
    struct Member {
        // Full GL name of the member within element 0 of the record array. GL lists an array
        // member under its first element, hence the trailing [0] on many names.
        std::string glsl;
        std::size_t offset;
        // Size of the whole C++ record including its padding, which must equal the distance
        // between two array elements in GLSL.
        std::size_t recordSize;
    };
    // `VerletNode` and `MeshProperties` are only sampled by one member each here; the layout test
    // of `GlKernels` goes through more of their members in the fur kernel.
    const Member members[] = {
        {"points[0].barycentricCoordinate[0]", offsetof(HairStrandPointStruct, barycentricCoordinate),
         sizeof(HairStrandPointStruct)},
        {"points[0].triangleIndices[0]", offsetof(HairStrandPointStruct, triangleIndices),
         sizeof(HairStrandPointStruct)},
        {"points[0].rotationDiffFromNormal[0]", offsetof(HairStrandPointStruct, rotationDiffFromNormal),
         sizeof(HairStrandPointStruct)},
        {"points[0].distanceToRoot", offsetof(HairStrandPointStruct, distanceToRoot),
         sizeof(HairStrandPointStruct)},
        {"points[0].uv[0]", offsetof(HairStrandPointStruct, uv), sizeof(HairStrandPointStruct)},
        {"colliders[0].position[0]", offsetof(ColliderStruct, position), sizeof(ColliderStruct)},
        {"colliders[0].position2[0]", offsetof(ColliderStruct, position2), sizeof(ColliderStruct)},
        {"colliders[0].radius", offsetof(ColliderStruct, radius), sizeof(ColliderStruct)},
        {"nodes[0].restLength", offsetof(VerletNode, restLength), sizeof(VerletNode)},
        {"sourceVertices[0].sourceNormal[0]", offsetof(MeshProperties, sourceNormal), sizeof(MeshProperties)},
    };
    for (const Member& m : members) {
        const GLuint index = glGetProgramResourceIndex(program, GL_BUFFER_VARIABLE, m.glsl.c_str());
        ASSERT_NE(index, GL_INVALID_INDEX) << m.glsl;
        // The results arrive in the order of this list: the offset first, the stride second.
        const GLenum properties[] = {GL_OFFSET, GL_TOP_LEVEL_ARRAY_STRIDE};
        // -1 is not a possible offset or record size, so a query that writes nothing fails the
        // checks below instead of passing by accident.
        GLint values[2] = {-1, -1};
        glGetProgramResourceiv(program, GL_BUFFER_VARIABLE, index, 2, properties, 2, nullptr, values);
        EXPECT_EQ(values[0], static_cast<int>(m.offset)) << m.glsl;
        EXPECT_EQ(values[1], static_cast<int>(m.recordSize)) << m.glsl;
    }
}

} // namespace
