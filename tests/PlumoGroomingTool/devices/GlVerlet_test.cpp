// The GL sources of the strand simulation against their C++ classes (the reference), on the same fixtures,
// and the fur frame on the GL device keeping its vertices on the GPU.

#include "KernelParity.h"
#include "PlumoGroomingTool/Shader/CardBound.h"
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/FurMaterials.h"
#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/VerletProperty.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/ColliderHelper.h"
#include "PlumoGroomingTool/simulation/ColliderStruct.h"
#include "PlumoGroomingTool/simulation/VerletNode.h"
#include "PlumoGroomingTool/simulation/VerletRestPosition.h"
#include "PlumoGroomingTool/simulation/VerletSimulation.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "content/fur/FurryObject.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/GlComputeDevice.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"
#include "support/ComputeDevices.h"
#include "support/TestWorld.h"

#include <algorithm>
#include <cstddef>
#include <epoxy/gl.h>
#include <fmt/format.h>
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

/// A ball of radius 0.5 at the origin as a distance field of 16³ cells of 0.1.
struct BallField {
    // The grid is centred on the ball: 16 cells of 0.1 span 1.6, so starting at -0.8 it ends at
    // 0.8 on each axis and leaves 0.3 of space around the surface. Changing one of the three
    // constants alone moves the grid off centre.
    static constexpr int CELLS = 16;
    static constexpr float CELL = 0.1f;
    static constexpr glm::vec3 ORIGIN{-0.8f};

    ComputeBuffer values{static_cast<std::size_t>(CELLS * CELLS * CELLS), sizeof(float)};

    // Cells are appended with x running fastest, then y, then z, so cell (x, y, z) lands at index
    // x + 16 * (y + 16 * z). The order of the loops is therefore part of the data layout.
    BallField() {
        std::vector<float> cells;
        for (int z = 0; z < CELLS; ++z) {
            for (int y = 0; y < CELLS; ++y) {
                for (int x = 0; x < CELLS; ++x) {
                    // The distance is sampled at the cell centre, hence the 0.5, and is negative
                    // inside the ball. Cell (8, 8, 8) has its centre at 0.05 on each axis, 0.087
                    // from the origin, and stores about -0.413.
                    cells.push_back(glm::length(ORIGIN + (glm::vec3(x, y, z) + 0.5f) * CELL) - 0.5f);
                }
            }
        }
        values.setData(cells);
    }
    /// Binds the field on `kernel` of `s`, moved by `fieldFromWorld`.
    void bind(engine::ComputeShader& s, int kernel, const glm::mat4& fieldFromWorld) const {
        // Only the buffer is bound per kernel; the values after it are set on the shader as a
        // whole. They must describe the grid the constructor filled, or the kernel would look up
        // the wrong cells.
        s.setBuffer(kernel, SDFColliderProperty::SIGNED_DISTANCE_FIELD_READ_ONLY, values);
        s.setVector(SDFColliderProperty::ORIGIN, glm::vec4(ORIGIN, 0.0f));
        s.setFloat(SDFColliderProperty::CELL_SIZE, CELL);
        s.setInt(SDFColliderProperty::NUM_CELLS_X, CELLS);
        s.setInt(SDFColliderProperty::NUM_CELLS_Y, CELLS);
        s.setInt(SDFColliderProperty::NUM_CELLS_Z, CELLS);
        s.setMatrix(SDFColliderProperty::FIELD_FROM_WORLD, fieldFromWorld);
    }
};

/// A small rigid motion of the ball since its field was built.
glm::mat4 movedField() {
    // The product rotates first and translates second, taking a world point p to R * p + t. The
    // rotation about the origin leaves a ball's distances as they are but turns the directions of
    // its gradient, so a push not turned back into world space shows up. The translation shifts
    // the ball by about 0.037.
    return glm::translate(glm::mat4(1.0f), {0.03f, -0.02f, 0.01f}) *
           glm::rotate(glm::mat4(1.0f), 0.2f, glm::normalize(glm::vec3(1.0f, 2.0f, 0.5f)));
}

class GlVerlet : public plumo::test::GlKernelTest {};

TEST_F(GlVerlet, TheStepMatchesTheReference) {
    // 37 strands of 6 nodes after 4 strands of another layer, the last strand cut short by the node count,
    // rooted on the ball (every fifth deep inside it) and bent at rest, moving at the start; a few steps
    // with gravity, gusty distorted wind, a sphere, a capsule, a capsule without length and the ball's field.
    struct Variant {
        const char* name;
        // 1 simulates each strand by itself; 3 is the case of guides with followers.
        int guideStride;
        int fixedNodes;
        bool forward;
        // Takes effect only together with `collide`, because the field is bound in that branch
        // alone.
        bool moved;
        bool collide; // colliders and the field
        bool distortion;
        float normalPercent;
        // The default lets the other variants leave this out; only the last one sets it.
        bool longStrands = false; // the GL source steps in the node buffer instead of in registers
    };
    const Variant variants[] = {
        {"every strand", 1, 0, false, false, true, true, 0.3f},
        {"guides of 3, forward collision, moved field", 3, 1, true, true, true, true, 1.0f},
        {"no collisions, no distortion texture", 1, 0, false, false, false, false, 0.0f},
        {"guides of 3 stepped in the node buffer", 3, 1, true, true, true, true, 0.5f, true},
    };
    for (const Variant& v : variants) {
        // The lambda creates its buffers, texture and shader anew on each call, so a run on one
        // device can't see what a run on the other has written. The tolerance covers four steps in
        // which small rounding differences feed into the next step.
        expectSameOnBothDevices(v.name, 3e-4f, [&] {
            constexpr int points = 6;
            constexpr int strands = 37;
            constexpr int before = 4 * points;
            // This gives 24 + 222 + 3 = 249 nodes. The loop below fills 41 strands of 6, so nodes
            // 246 to 248 keep their default values and lie behind the layer.
            const int nodeCount = before + strands * points + 3;
            // The fixed seed sits inside the lambda so that both devices get identical input. The
            // helpers share this generator by reference, so adding or moving a draw changes all
            // values drawn after it.
            std::mt19937 random(11);
            const auto uniform = [&](float low, float high) {
                return std::uniform_real_distribution<float>(low, high)(random);
            };
            const auto unit = [&] {
                return glm::normalize(glm::vec3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)) + 0.01f);
            };
            std::vector<VerletRestPosition> rest(static_cast<std::size_t>(nodeCount));
            std::vector<VerletNode> nodes(rest.size());
            for (int s = 0; s < strands + 4; ++s) {
                const glm::vec3 normal = unit();
                const glm::vec3 bend = unit() * 0.004f;
                // A root at 0.3 lies 0.2 below the ball's surface, the others start on it. `s`
                // counts from the start of the buffer, so the layer's own first strand is s = 4
                // and its first deep one is s = 5.
                const glm::vec3 root = normal * (s % 5 == 0 ? 0.3f : 0.5f);
                const float wind = uniform(0.2f, 1.0f);
                for (int i = 0; i < points; ++i) {
                    const std::size_t n = static_cast<std::size_t>(s * points + i);
                    if (n >= rest.size()) {
                        break;
                    }
                    const float f = static_cast<float>(i);
                    // The bend grows with the square of the index, which curves the strand. At the
                    // tip, i = 5, the node is 0.2 out along the normal and 0.1 along the bend, has
                    // the strand's full wind value, and its last value has shrunk from 0.004 to
                    // 0.002.
                    rest[n] = {root + normal * (0.04f * f) + bend * f * f, wind * f / (points - 1), normal,
                               0.004f * (1.0f - 0.1f * f)};
                    nodes[n] = VerletNode::atRest(rest[n].position + unit() * 0.01f);
                    // Verlet integration takes velocity from the difference of the two positions,
                    // so this offset starts each node with a movement of 0.005 in a random
                    // direction.
                    nodes[n].previousPosition = nodes[n].position - unit() * 0.005f;
                }
            }
            ComputeBuffer restBuffer = bufferOf(rest);
            ComputeBuffer nodeBuffer = bufferOf(nodes);
            // Two vertices per node, each of 88 bytes or 22 floats, which is why the fill below
            // uses 2 * 249 * 22 words.
            ComputeBuffer furMesh(2 * rest.size(), 88, engine::ComputeBufferType::Raw);
            // A known filler makes untouched words comparable: if one device writes a word the
            // other leaves alone, the results differ. The card bounds get the same filler, four
            // floats per slot.
            furMesh.setData(std::vector<float>(2 * rest.size() * 22, -9.0f));
            ComputeBuffer cardBounds(CardBound::slotsFor(2 * rest.size()), sizeof(CardBound));
            cardBounds.setData(std::vector<float>(4 * cardBounds.count(), -9.0f));
            // The sphere has the sphere id where a capsule has its second end. The last capsule
            // has two equal ends, so its axis has length zero and a projection onto it must not
            // divide by that length.
            const std::vector<ColliderStruct> colliders = {
                {{0.3f, 0.4f, 0.0f}, ColliderHelper::SPHERE_COLLIDER_ID, 0.15f},
                {{-0.4f, 0.2f, -0.2f}, {-0.1f, 0.5f, 0.2f}, 0.08f},
                {{0.0f, 0.55f, 0.1f}, {0.0f, 0.55f, 0.1f}, 0.05f}};
            ComputeBuffer colliderBuffer = bufferOf(colliders);
            BallField field;
            auto texture = std::make_shared<engine::Texture2D>(8, 8);
            std::vector<glm::vec4> texels;
            for (int i = 0; i < 64; ++i) {
                texels.emplace_back(uniform(0, 1), uniform(0, 1), uniform(0, 1), 1.0f);
            }
            texture->setPixels(texels);

            auto s = shader(VerletProperty::COMPUTE_SHADER_NAME);
            const int kernel = s->findKernel(VerletProperty::STEP_AND_SOLVE_KERNEL);
            s->setBuffer(kernel, VerletProperty::VERLET_NODES, nodeBuffer);
            s->setBuffer(kernel, VerletProperty::REST_POSITIONS, restBuffer);
            s->setBuffer(kernel, ShaderID::FUR_MESH_BUFFER, furMesh);
            s->setBuffer(kernel, ShaderID::CARD_BOUNDS, cardBounds);
            s->enableKeyword(ShaderID::HAS_CARD_BOUNDS);
            s->setInt(ShaderID::FUR_MESH_BUFFER_STRIDE, 88);
            // The count is 245, while the layer's last strand takes nodes 240 to 245. Its tip,
            // node 245, is therefore outside the count, which tests that the strand is cut there.
            s->setInt(VerletProperty::VERLET_NODES_COUNT, nodeCount - 4);
            s->setInt(ShaderID::LAYER_VERTEX_START_INDEX, before);
            s->setInt(VerletProperty::LAYER_STRANDS_COUNT, strands);
            s->setInt(VerletProperty::STRAND_POINTS_COUNT, points);
            // The 6 points rounded up to a power of two. The dispatch below reckons with the same
            // 8 slots per strand, so the two have to change together when the number of points
            // does.
            s->setInt(VerletProperty::NEAREST_POW, 8);
            s->setInt(VerletProperty::GUIDE_STRIDE, v.guideStride);
            s->setInt(VerletProperty::SOLVER_ITERATIONS, 4);
            s->setFloat(VerletProperty::STEP_SIZE, 0.25f);
            s->setInt(VerletProperty::NUMBER_OF_FIXED_NODES_IN_STRAND, v.fixedNodes);
            s->setVector(VerletProperty::WORLD_SPACE_CAMERA_POS, {0.2f, 0.3f, -2.0f, 0.0f});
            s->setFloat(ShaderID::SOURCE_MESH_NORMAL_TO_STRAND_NORMAL_PERCENT, v.normalPercent);
            s->setVector(VerletProperty::GRAVITY, {0.0f, -0.5f, 0.0f, 0.0f});
            s->setFloat(VerletProperty::DECAY, 0.95f);
            s->setFloat(ShaderID::DELTA_TIME, 1.0f / 60.0f);
            s->setFloat(VerletProperty::SHAPE_CONSTRAINT_ROOT, 2.0f);
            s->setFloat(VerletProperty::SHAPE_CONSTRAINT_TIP, 0.5f);
            s->setVector(ShaderID::WIND_DIRECTION, glm::vec4(glm::normalize(glm::vec3(1.0f, 0.0f, 0.3f)), 0));
            s->setFloat(ShaderID::WIND_STRENGTH, 0.8f);
            s->setFloat(ShaderID::WIND_GUST, 0.7f);
            // Without distortion the map is left unbound, so this variant also covers the kernel
            // running with no texture set.
            if (v.distortion) {
                s->setTexture(kernel, ShaderID::WIND_DISTORTION_MAP, texture);
            }
            s->setFloat(SDFColliderProperty::COLLISION_MARGIN, 0.01f);
            s->setKeyword(VerletProperty::USE_FORWARD_COLLISION, v.forward);
            s->setKeyword(VerletProperty::LONG_STRANDS, v.longStrands);
            // When this is off, the colliders, the source mesh keyword and the field are all left
            // unset, so the kernel runs without them rather than with empty ones.
            if (v.collide) {
                ColliderHelper::setSphereAndCapsuleColliders(*s, kernel, static_cast<int>(colliders.size()),
                                                             colliderBuffer);
                s->enableKeyword(VerletProperty::COLLIDE_WITH_SOURCE_MESH);
                field.bind(*s, kernel, v.moved ? movedField() : glm::mat4(1.0f));
            }
            // The node buffer carries the state from one dispatch to the next. Time advances by
            // 1/60, the same as the delta time set above.
            for (int step = 0; step < 4; ++step) {
                s->setFloat(ShaderID::TIME, 1.3f + static_cast<float>(step) / 60.0f);
                // Rounds 37 * 8 = 296 slots up to whole blocks of 256: (296 + 255) / 256 gives 2
                // groups, where plain integer division would give 1 and leave the last strands
                // out.
                s->dispatch(kernel, (strands * 8 + 255) / 256, 1, 1);
            }
            // Reads back the three buffers bound for the kernel's output, after the last step, so
            // a difference in nodes, vertices or bounds is caught.
            return std::vector<std::vector<float>>{nodeBuffer.getData<float>(), furMesh.getData<float>(),
                                                   cardBounds.getData<float>()};
        });
    }
}

TEST_F(GlVerlet, TheFieldPushMatchesTheReference) {
    // 3000 nodes in and around the ball, every seventh pinned; the node count stops 5 short and the fur mesh
    // one vertex short of the nodes.
    for (const bool forward : {false, true}) {
        for (const bool moved : {false, true}) {
            const std::string name = fmt::format("forward {}, moved {}", forward, moved);
            // A single dispatch with no steps building on each other, so the tolerance is much
            // tighter than for the whole step.
            expectSameOnBothDevices(name, 1e-6f, [&] {
                std::mt19937 random(5);
                const auto uniform = [&](float low, float high) {
                    return std::uniform_real_distribution<float>(low, high)(random);
                };
                std::vector<VerletNode> nodes;
                for (int i = 0; i < 3000; ++i) {
                    // 0.75 is the centre of the outermost cells, so with the field in place all
                    // nodes lie between cell centres. With the moved field some can fall outside,
                    // which brings in the lookup at the grid's border.
                    const glm::vec3 p{uniform(-0.75f, 0.75f), uniform(-0.75f, 0.75f), uniform(-0.75f, 0.75f)};
                    VerletNode node = VerletNode::atRest(p);
                    node.previousPosition =
                        p + glm::vec3(uniform(-0.01f, 0.01f), uniform(-0.01f, 0.01f), uniform(-0.01f, 0.01f));
                    node.pinned = i % 7 == 0 ? 1.0f : 0.0f;
                    nodes.push_back(node);
                }
                ComputeBuffer nodeBuffer = bufferOf(nodes);
                ComputeBuffer furMesh(2 * nodes.size() - 1, 88, engine::ComputeBufferType::Raw);
                std::vector<float> words((2 * nodes.size() - 1) * 22);
                // Varied contents, unlike a constant filler, also reveal a vertex read or written
                // at the wrong offset.
                for (float& w : words) {
                    w = uniform(-1.0f, 1.0f);
                }
                furMesh.setData(words);
                BallField field;
                auto s = shader(SDFColliderProperty::COMPUTE_SHADER_NAME);
                const int kernel = s->findKernel(SDFColliderProperty::COLLIDE_KERNEL);
                field.bind(*s, kernel, moved ? movedField() : glm::mat4(1.0f));
                s->setBuffer(kernel, VerletProperty::VERLET_NODES, nodeBuffer);
                s->setBuffer(kernel, ShaderID::FUR_MESH_BUFFER, furMesh);
                s->setInt(ShaderID::FUR_MESH_BUFFER_STRIDE, 88);
                // The count is 2995, so the last five nodes and their vertices have to come back
                // unchanged on both devices.
                s->setInt(SDFColliderProperty::NODES_COUNT, static_cast<int>(nodes.size()) - 5);
                s->setFloat(SDFColliderProperty::COLLISION_MARGIN, 0.02f);
                s->setKeyword(VerletProperty::USE_FORWARD_COLLISION, forward);
                // The group count is a constant and does not follow from the number of nodes, so
                // check it when raising the 3000 above.
                s->dispatch(kernel, 3, 1, 1);
                return std::vector<std::vector<float>>{nodeBuffer.getData<float>(), furMesh.getData<float>()};
            });
        }
    }
}

TEST_F(GlVerlet, TheColliderRecordHasTheSameLayoutInGlslAndCpp) {
    ComputeDevices::choose(ComputeDeviceChoice::Gl);
    // The cast gives null if the active device is not the GL one; the program lookup below exists
    // only there.
    auto* device = dynamic_cast<engine::GlComputeDevice*>(ComputeDevices::active());
    ASSERT_NE(device, nullptr);
    auto s = shader(VerletProperty::COMPUTE_SHADER_NAME);
    // The keyword has to be set before the program is requested. GL reports only active buffer
    // variables, so in a variant without colliders the lookups below would find nothing.
    s->enableKeyword(ShaderID::HAS_COLLIDERS);
    const unsigned program = device->program(*s, s->findKernel(VerletProperty::STEP_AND_SOLVE_KERNEL));
    ASSERT_NE(program, 0u);
    // The names end in [0] because GL lists an array of basic type by its first element. The
    // positions are float arrays in GLSL; a vec3 would be aligned to 16 bytes there and drift from
    // the C++ layout.
    for (const auto& [member, offset] : {std::pair{"position[0]", offsetof(ColliderStruct, position)},
                                         std::pair{"position2[0]", offsetof(ColliderStruct, position2)},
                                         std::pair{"radius", offsetof(ColliderStruct, radius)}}) {
        const std::string name = std::string("colliders[0].") + member;
        const GLuint index = glGetProgramResourceIndex(program, GL_BUFFER_VARIABLE, name.c_str());
        ASSERT_NE(index, GL_INVALID_INDEX) << name;
        // The results arrive in the order of this list: first the member's offset, then the
        // distance from one collider to the next. Both are needed, since equal offsets with a
        // different stride would still misread the second collider.
        const GLenum properties[] = {GL_OFFSET, GL_TOP_LEVEL_ARRAY_STRIDE};
        // Starting from -1 keeps a query that writes nothing from passing as an offset of 0.
        GLint values[2] = {-1, -1};
        glGetProgramResourceiv(program, GL_BUFFER_VARIABLE, index, 2, properties, 2, nullptr, values);
        EXPECT_EQ(values[0], static_cast<int>(offset)) << name;
        EXPECT_EQ(values[1], static_cast<int>(sizeof(ColliderStruct))) << name;
    }
}

/// A furry ball with its simulation on, in a headless world, on the GL device.
class GlFurFrame : public plumo::test::TestWorld {
protected:
    // The context comes first because the GL device needs one. If none can be opened the test is
    // skipped with the reason, and neither the rest of the set-up nor the test body runs.
    void SetUp() override {
        std::string why;
        surface_ = plumo::test::openComputeContext(why);
        if (!surface_) {
            GTEST_SKIP() << why;
        }
        ComputeDevices::choose(ComputeDeviceChoice::Gl);
        // Stops here if another device is active, since the test's checks are about buffers held
        // by the GL device.
        ASSERT_EQ(ComputeDevices::activeName(), "gl");
        registerComputeShaders();
        registerFurMaterials();
        engine::GameObject& cameraObject = engine::GameObject::create("Main Camera");
        cameraObject.setTag("MainCamera");
        cameraObject.transform().setPosition({0.0f, 0.2f, -2.0f});
        cameraObject.transform().lookAt(glm::vec3(0.0f));
        cameraObject.addComponent<engine::Camera>();
    }
    // GoogleTest calls this after a skipped set-up too, when no device has been chosen yet. It
    // keeps the GL choice from leaking into later tests.
    void TearDown() override { ComputeDevices::clearChoice(); }

    // Keeps the context open for as long as the test runs; null when the set-up was skipped.
    std::unique_ptr<engine::HeadlessSurface> surface_;
};

TEST_F(GlFurFrame, TheFurVerticesStayOnTheGpuFromFrameToFrame) {
    // Every strand simulated, and guides with followers: the simulation, its colliders and the ball's own
    // field run where the strands are made, so the fur mesh's newest contents are the GL device's after
    // every frame (a Verlet step on the CPU would bring them to the host and write them there).
    for (const std::uint32_t guideStride : {1u, 8u}) {
        content::FurryObjectSettings settings;
        settings.strands = 600;
        settings.skinned = true;
        FurRenderer& fur = content::createFurryObject(settings);
        fur.sphereColliders = content::createBenchmarkColliders();
        fur.capsuleColliders.emplace();
        VerletSimulationSettings& simulation = *fur.furRendererSettings->verletSimulationSettings;
        simulation.collideWithSourceMesh = true;
        simulation.guideStride = guideStride;
        // Activated only after the colliders and simulation settings are in place, so the first
        // simulated frames already use them.
        fur.gameObject().setActive(true);
        runFrames(12); // past the simulation's initialisation frames
        // Only a destination for the copies: its contents are never read, the result of each copy
        // call is what counts.
        GLuint target = 0;
        glGenBuffers(1, &target);
        for (int frame = 0; frame < 3; ++frame) {
            runFrames(1);
            EXPECT_TRUE(
                engine::GlComputeDevice::copyToGlBuffer(fur.renderersController.hairMeshBuffer, target, 0))
                << "guide stride " << guideStride << ", frame " << frame;
            EXPECT_TRUE(
                engine::GlComputeDevice::copyToGlBuffer(fur.verletSimulation->verletNodesBuffer, target, 0))
                << "guide stride " << guideStride << ", frame " << frame;
        }
        // The reads to the host come after the last copy check on purpose: fetching the nodes
        // inside the loop would itself bring them to the CPU and disturb what is being tested.
        glDeleteBuffers(1, &target);
        // The nodes moved off their rest shape: the step ran.
        const auto nodes = fur.verletSimulation->verletNodesBuffer.getData<VerletNode>();
        const auto rest = fur.verletSimulation->verletRestPositionsBuffer.getData<VerletRestPosition>();
        float moved = 0.0f;
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            // Keeps the largest distance, so one node that moved by more than 0.0001 is enough to
            // show that the simulation ran.
            moved = std::max(moved, glm::distance(nodes[n].position, rest[n].position));
        }
        EXPECT_GT(moved, 1e-4f) << "guide stride " << guideStride;
        EXPECT_FALSE(log.contains(engine::LogLevel::Error, "")) << "guide stride " << guideStride;
        // Both rounds share one world, so the first object is switched off before the second is
        // created and does not take part in its frames.
        fur.gameObject().setActive(false);
    }
}

} // namespace
