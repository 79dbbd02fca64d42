/*
 * Checks how a mesh becomes a grid of signed distances and how that grid pushes strand nodes back
 * out of the mesh. computeGrid lays out the cells from the renderer's bounds and the settings,
 * createSDF fills the buffer `sdf` and hands it to a simulation kernel, updateSDF rebuilds it when
 * the kept one no longer fits, and collideWith moves nodes and their drawn vertices. fieldOf
 * shares the fixture's settings with the field, so tests may change them between calls. A field
 * must exist before collideWith has an effect, and changed vertices must be baked before updateSDF
 * can notice them.
 */
#include "CubeMesh.h"
#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/SignedDistanceCell.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "PlumoGroomingTool/simulation/SDFColliderCommon.h"
#include "StrandFixture.h"
#include "engine/gpu/KernelBindings.h"
#include "engine/math/Geometry.h"
#include "engine/math/MathUtils.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/resources/Resources.h"

#include <array>
#include <atomic>
#include <gtest/gtest.h>

using namespace PlumoGroomingTool;

namespace {

// Bounds given to computeGrid, and the cell counts expected back, padding included.
struct GridCase {
    glm::vec3 center;
    glm::vec3 size;
    glm::ivec3 cells;
};

// The x extent alone sets the cell size, so the other axes get as many cells of that size as fit.
// With size {1, 2, 0.5} a cell is 1/15 wide: x has 15 cells, y has 30, and z has 7.5, cut to 7.
// Adding 13 padding cells at both ends gives 41, 56 and 33. The centre moves the origin but leaves
// the counts alone.
TEST(SDFColliderCommonGrid, CellsFollowTheXExtentWithPaddingOnEverySide) {
    const VerletSimulationSettings defaults;
    const GridCase cases[] = {
        {{0, 0, 0}, {1, 2, 0.5f}, {41, 56, 33}},
        {{3.5f, -1, 7}, {1, 2, 0.5f}, {41, 56, 33}},
        {{0, 0, 0}, {1, 1, 1}, {41, 41, 41}},
        {{-2, 5, 1}, {6, 6, 6}, {41, 41, 41}},
        {{0.4f, 0.25f, 7.15f}, {0.3f, 0.3f, 0.3f}, {41, 41, 41}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y << " x " << c.size.z);
        const auto layout = SDFColliderCommon::computeGrid(engine::Bounds(c.center, c.size), defaults);
        EXPECT_FLOAT_EQ(layout.grid.cellSize, c.size.x / 15.0f);
        EXPECT_EQ(layout.padCells, 13);
        EXPECT_EQ(glm::ivec3(layout.grid.numCellsX, layout.grid.numCellsY, layout.grid.numCellsZ), c.cells);
        // The origin is the low corner of the padded grid, not of the bounds, so it lies 13 cells
        // below the minimum of the bounds.
        const glm::vec3 min = c.center - c.size * 0.5f;
        EXPECT_NEAR(layout.grid.origin.x, min.x - 13 * layout.grid.cellSize, 1e-5f);
        EXPECT_NEAR(layout.grid.origin.z, min.z - 13 * layout.grid.cellSize, 1e-5f);
        EXPECT_EQ(layout.totalCells, static_cast<std::size_t>(c.cells.x * c.cells.y * c.cells.z));
    }
    EXPECT_EQ(SDFColliderCommon::computeGrid(engine::Bounds({}, {1, 2, 0.5f}), defaults).totalCells, 75768u);

    // Here the three settings that shape the grid differ from their defaults. Ten cells across
    // plus 2 of padding on both sides make 14 along every axis of the unit cube. The multiplier
    // enlarges only the number of cells to allocate: 14³ is 2744, and 1.5 times that is 4116,
    // while the grid itself stays at 14.
    VerletSimulationSettings roomy;
    roomy.gridAllocationMultiplier = 1.5f;
    roomy.sdfColliderResolution = 10;
    roomy.extraPaddingInCells = 0.25f;
    const auto layout = SDFColliderCommon::computeGrid(engine::Bounds({}, {1, 1, 1}), roomy);
    EXPECT_EQ(layout.padCells, 2);
    EXPECT_EQ(layout.grid.numCellsX, 14);
    EXPECT_EQ(layout.totalCells, 4116u); // 1.5 × 14³
}

// Group counts, indexed by the template argument of GroupCounter. They are global because the
// kernels are created by the shader and the test has no handle on them, so a test must zero them
// before it dispatches.
std::array<std::atomic<int>, 4> groups;

/// Counts the groups each of the four kernels runs.
template <int Kernel>
class GroupCounter : public engine::ComputeKernel {
public:
    GroupCounter() : ComputeKernel(std::string(NAMES[Kernel]), {1024, 1, 1}) {}
    void bind(engine::KernelBindings&) override {}
    // Runs once for each thread of a group, so counting only at groupIndex 0 adds one per group
    // instead of 1024. The add is atomic so that the count holds even if groups run in parallel;
    // relaxed order is enough because nothing but the total is read, after the dispatch.
    void execute(const engine::KernelThread& thread) const override {
        if (thread.groupIndex == 0) {
            groups[Kernel].fetch_add(1, std::memory_order_relaxed);
        }
    }

private:
    // The order fixes the meaning of the template argument and so of `groups`: 0 initializes, 1
    // constructs, 2 finalizes and 3 collides. The names must be those the field looks its kernels
    // up by.
    static constexpr std::string_view NAMES[] = {
        SDFColliderProperty::INITIALIZE_KERNEL, SDFColliderProperty::CONSTRUCT_KERNEL,
        SDFColliderProperty::FINALIZE_KERNEL, SDFColliderProperty::COLLIDE_KERNEL};
};

/// What a simulation kernel receives from `createSDF`.
struct HandedOver {
    glm::vec4 origin{0.0f};
    float cellSize = 0;
    glm::ivec3 cells{0};
    float margin = 0;
    std::size_t field = 0;
    std::size_t readOnlyField = 0;
};
// Written by HandOverProbe when it is bound and read by the test after the dispatch.
HandedOver handedOver;

// Takes the place of the simulation's kernel and does its work in bind: it copies whatever
// createSDF set on the shader into `handedOver`. Nothing is recorded until the shader is
// dispatched, so the test has to dispatch it once before looking. The field is read under both its
// writable and its read-only name, which shows that both are bound.
class HandOverProbe : public engine::ComputeKernel {
public:
    HandOverProbe() : ComputeKernel("StepAndSolve", {1, 1, 1}) {}
    void bind(engine::KernelBindings& b) override {
        handedOver = {b.getVector(SDFColliderProperty::ORIGIN),
                      b.getFloat(SDFColliderProperty::CELL_SIZE),
                      {b.getInt(SDFColliderProperty::NUM_CELLS_X), b.getInt(SDFColliderProperty::NUM_CELLS_Y),
                       b.getInt(SDFColliderProperty::NUM_CELLS_Z)},
                      b.getFloat(SDFColliderProperty::COLLISION_MARGIN),
                      b.buffer<const float>(SDFColliderProperty::SIGNED_DISTANCE_FIELD).size(),
                      b.buffer<const float>(SDFColliderProperty::SIGNED_DISTANCE_FIELD_READ_ONLY).size()};
    }
    void execute(const engine::KernelThread&) const override {}
};

class SDFColliderCommonTest : public plumo::test::StrandFixture {
protected:
    /// A distance field of `object`'s mesh, baked by a private copy of "MeshBaker".
    std::unique_ptr<SDFColliderCommon> fieldOf(engine::GameObject& object) {
        // The baker is kept in the fixture as well as in the field, so that the destructor can
        // dispose of it. A second call replaces it without disposing of the first, so a test that
        // makes several fields has to dispose of the baker between them.
        baker = std::make_shared<MeshBaker>(
            object, engine::Resources::load<engine::ComputeShader>("MeshBaker")->instantiate(), false);
        return std::make_unique<SDFColliderCommon>(object.getComponent<engine::Renderer>(), baker, settings);
    }
    ~SDFColliderCommonTest() override {
        // The pointer is null in tests that never call fieldOf or that have already reset the
        // baker.
        if (baker) {
            baker->dispose();
        }
    }

    /// Checks the sign of every cell of the last field of `field`, and its distance where it is near the
    /// surface, against the box of half size `half` placed by `toLocal` (world to box space).
    void expectBoxField(const SDFColliderCommon& field, const glm::mat4& toLocal, const glm::vec3& half,
                        float scale = 1.0f) {
        // The layout is computed afresh from the current bounds and settings, so the object must
        // still stand as it did when the field was built. The buffer may be larger than the grid,
        // since it is kept when the grid shrinks; only the grid's own cells are compared.
        const auto layout = SDFColliderCommon::computeGrid(field.renderer->bounds(), *settings);
        const SignedDistanceGrid& grid = layout.grid;
        const auto values = field.sdf.getData<float>();
        ASSERT_GE(values.size(), grid.cellCount());
        const float band = SignedDistanceCell::BAND_CELLS * grid.cellSize;
        int wrongSigns = 0;
        int near = 0;
        for (int z = 0; z < grid.numCellsZ; ++z) {
            for (int y = 0; y < grid.numCellsY; ++y) {
                for (int x = 0; x < grid.numCellsX; ++x) {
                    const glm::vec3 local = glm::vec3(toLocal * glm::vec4(grid.cellCentre(x, y, z), 1.0f));
                    // The box distance is measured in box space and `scale` turns it into world
                    // units. That holds only for a uniform scale. For a stretched cube the callers
                    // pass an identity matrix and the box's world half sizes instead, because no
                    // single factor fits all directions.
                    const float expected = plumo::test::boxDistance(local, half) * scale;
                    const float value = values[grid.cellIndex(x, y, z)];
                    // Cells closer than 1e-4 to the surface are left out of the sign check, as
                    // rounding alone may put them on either side.
                    if (std::abs(expected) > 1e-4f && (value < 0.0f) != (expected < 0.0f)) {
                        ++wrongSigns;
                    }
                    // One cell is taken off the band so that cells at its very edge, which may
                    // hold either kind of distance, are held to the looser limit.
                    if (std::abs(expected) < band - grid.cellSize) {
                        ++near;
                        EXPECT_NEAR(value, expected, 1e-4f) << x << ", " << y << ", " << z;
                    } else {
                        // Beyond the band the distance comes from the transform of the cells at the
                        // surface: within a cell of the truth, inside as well as out.
                        EXPECT_NEAR(value, expected, grid.cellSize) << x << ", " << y << ", " << z;
                    }
                }
            }
        }
        EXPECT_EQ(wrongSigns, 0);
        // Guards against a check that passes because hardly any cell lay near the surface.
        EXPECT_GT(near, 100);
    }

    std::shared_ptr<MeshBaker> baker;
};

TEST_F(SDFColliderCommonTest, DispatchesLargeGroupsOverCellsAndTriangles) {
    // The counting kernels are registered under the name of the real shader, before the field is
    // made and built, so that its dispatches reach them.
    engine::Resources::add(
        std::string(SDFColliderProperty::COMPUTE_SHADER_NAME),
        engine::ComputeShader::create(
            engine::ComputeProgram::of<GroupCounter<0>, GroupCounter<1>, GroupCounter<2>, GroupCounter<3>>(
                std::string(SDFColliderProperty::COMPUTE_SHADER_NAME))));
    engine::GameObject& cube = plumo::test::cubeObject();
    cube.transform().setLocalScale({1, 2, 0.5f});
    auto field = fieldOf(cube);
    auto simulationShader =
        engine::ComputeShader::create(engine::ComputeProgram::of<HandOverProbe>("VerletSimulation"));
    for (auto& count : groups) {
        count = 0;
    }

    // The simulation shader and its kernel 0 are the receivers of the finished field. The last
    // group is partly idle: 74 groups of 1024 threads cover 75,776 cells, 8 more than the grid
    // has.
    field->createSDF(cube.transform(), simulationShader.get(), 0);
    EXPECT_EQ(groups[0].load(), 74); // ⌈75,768 / 1024⌉
    EXPECT_EQ(groups[1].load(), 1);  // 12 triangles
    EXPECT_EQ(groups[2].load(), 74);
    ASSERT_TRUE(field->sdf.isValid());
    EXPECT_EQ(field->sdf.count(), 75768u);
    EXPECT_EQ(field->sdf.stride(), 4u);

    simulationShader->dispatch(0, 1, 1, 1);
    EXPECT_EQ(handedOver.cells, glm::ivec3(41, 56, 33));
    EXPECT_FLOAT_EQ(handedOver.cellSize, 1.0f / 15.0f);
    // Half the cube's width plus 13 cells of 1/15 puts the origin at about -1.367.
    EXPECT_NEAR(handedOver.origin.x, -0.5f - 13.0f / 15.0f, 1e-5f);
    EXPECT_EQ(handedOver.origin.w, 0.0f);
    EXPECT_FLOAT_EQ(handedOver.margin, 0.01f);
    EXPECT_EQ(handedOver.field, 75768u);
    EXPECT_EQ(handedOver.readOnlyField, 75768u);

    // The collide kernel is dispatched over nodes, so 3000 nodes need three groups of 1024.
    engine::ComputeBuffer nodes(3000, sizeof(VerletNode));
    field->collideWith(nodes, furMesh, 88);
    EXPECT_EQ(groups[3].load(), 3);
    nodes.release();
    // The registry outlives this test, so the counting shader is taken out and the real ones are
    // put back for the tests that follow.
    engine::Resources::remove<engine::ComputeShader>(SDFColliderProperty::COMPUTE_SHADER_NAME);
    registerComputeShaders();
}

TEST_F(SDFColliderCommonTest, FieldOfACubeIsNegativeInsideAndExactNearItsFaces) {
    // 1.875 = 15 cells of 1/8: cell centres, corners and the faces' diagonals are exact, so columns run
    // exactly through the edges the two triangles of a face share.
    engine::GameObject& cube = plumo::test::cubeObject();
    cube.transform().setLocalScale(glm::vec3(1.875f));
    auto field = fieldOf(cube);
    field->createSDF(cube.transform(), nullptr, 0);
    expectBoxField(*field, cube.transform().worldToLocalMatrix(), glm::vec3(0.5f), 1.875f);

    // Placed, turned and scaled: the baked mesh stays in object space, the grid follows the world bounds.
    cube.transform().setPosition({2, 1, -1});
    cube.transform().setRotation(engine::quatFromEuler(0, 30, 0));
    cube.transform().setLocalScale(glm::vec3(2.0f));
    // The turn by 30° widens the x bounds to 2 · (cos 30° + sin 30°), about 2.73, so cells grow to
    // about 0.18. The grid is then 41 x 36 x 41, or 60,516 cells, which fits the 68,921 of the
    // first build. That is why the log stays empty: no growth is reported.
    field->createSDF(cube.transform(), nullptr, 0);
    expectBoxField(*field, cube.transform().worldToLocalMatrix(), glm::vec3(0.5f), 2.0f);
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(SDFColliderCommonTest, GrowsTheFieldForLargerGrids) {
    engine::GameObject& cube = plumo::test::cubeObject();
    auto field = fieldOf(cube);
    field->createSDF(cube.transform(), nullptr, 0);
    ASSERT_EQ(field->sdf.count(), 68921u); // 41³

    // The bounds change shape: 41 × 56 × 33 cells no longer fit.
    cube.transform().setLocalScale({1, 2, 0.5f});
    field->createSDF(cube.transform(), nullptr, 0);
    EXPECT_EQ(
        log.count("Plumo: The distance field grid needs 75768 cells, more than the 68921 of its buffer; the "
                  "buffer grows to 75768 cells."),
        1);
    EXPECT_EQ(field->sdf.count(), 75768u);
    // The world half sizes are passed with an identity matrix because the cube is stretched
    // unevenly.
    expectBoxField(*field, glm::mat4(1.0f), {0.5f, 1.0f, 0.25f});

    // Smaller grids reuse the buffer.
    cube.transform().setLocalScale(glm::vec3(1.0f));
    field->createSDF(cube.transform(), nullptr, 0);
    EXPECT_EQ(field->sdf.count(), 75768u);
    expectBoxField(*field, glm::mat4(1.0f), glm::vec3(0.5f));
    // The single entry is the growth message from above; shrinking the grid and reusing the buffer
    // report nothing.
    EXPECT_EQ(log.entries().size(), 1u);
}

// Dispatches the kernels directly, since createSDF would enlarge the buffer first and the kernels'
// own size check would never come into play.
TEST_F(SDFColliderCommonTest, KernelsRefuseGridsLargerThanTheirField) {
    auto shader = engine::Resources::load<engine::ComputeShader>(SDFColliderProperty::COMPUTE_SHADER_NAME)
                      ->instantiate();
    engine::ComputeBuffer field(100, sizeof(float));
    // Seven is a marker: if a kernel wrote even one cell before refusing, the comparison after the
    // dispatches would fail.
    field.setData(std::vector<float>(100, 7.0f));
    shader->setFloat(SDFColliderProperty::CELL_SIZE, 0.1f);
    for (int id : {SDFColliderProperty::NUM_CELLS_X, SDFColliderProperty::NUM_CELLS_Y,
                   SDFColliderProperty::NUM_CELLS_Z}) {
        shader->setInt(id, 5); // 125 cells
    }
    for (std::string_view name :
         {SDFColliderProperty::INITIALIZE_KERNEL, SDFColliderProperty::FINALIZE_KERNEL}) {
        const int kernel = shader->findKernel(name);
        shader->setBuffer(kernel, SDFColliderProperty::SIGNED_DISTANCE_FIELD, field);
        shader->dispatch(kernel, 1, 1, 1);
    }
    EXPECT_EQ(field.getData<float>(), std::vector<float>(100, 7.0f));
    // One entry per dispatch, although a group runs many threads, so the refusal is reported for
    // the kernel and not for each cell.
    ASSERT_EQ(log.entries().size(), 2u);
    for (const engine::LogEntry& entry : log.entries()) {
        EXPECT_EQ(entry.level, engine::LogLevel::Error);
        EXPECT_NE(entry.text.find("the distance-field grid has 125 cells, more than the 100 of its buffer"),
                  std::string::npos)
            << entry.text;
    }
    field.release();
}

// Runs the same nodes with and without forward collision. Both must end at least a margin outside
// the cube and drag their vertices along; they differ in what is left of the velocity.
TEST_F(SDFColliderCommonTest, PushesNodesOutOfTheCube) {
    engine::GameObject& cube = plumo::test::cubeObject();
    auto field = fieldOf(cube);
    struct Case {
        glm::vec3 position;
        glm::vec3 velocity;
        glm::vec3 forwardVelocity; // with forward collision
        float pinned;
    };
    // In the second case the bottom face is 0.08 away, so the node leaves downwards. Its upward
    // speed of 0.005 points into the cube and forward collision removes it, while the sideways
    // 0.002 survives. In the third case the node is 0.005 outside, less than the margin, and is
    // still pushed. The fourth is 0.3 away and keeps even a velocity that points at the cube.
    const Case cases[] = {
        {{0.45f, 0.1f, 0.05f}, {-0.01f, 0, 0}, {0, 0, 0}, 0},           // inside, moving further in
        {{0.1f, -0.42f, 0.2f}, {0.002f, 0.005f, 0}, {0.002f, 0, 0}, 0}, // inside near the bottom face
        {{-0.2f, 0.05f, 0.505f}, {0, 0, 0}, {0, 0, 0}, 0},              // outside, but within the margin
        {{0.0f, 0.8f, 0.0f}, {0, -0.01f, 0}, {0, -0.01f, 0}, 0},        // well outside
        {{0.45f, 0.0f, 0.0f}, {0, 0, 0}, {0, 0, 0}, 1},                 // a root stays on the skin
    };
    std::vector<VerletNode> initial;
    std::vector<MeshBufferData> drawn;
    for (const Case& c : cases) {
        VerletNode node = VerletNode::atRest(c.position);
        // A Verlet node stores no velocity: it is the difference between its present and previous
        // positions, so the previous one is set back by the wanted velocity.
        node.previousPosition = c.position - c.velocity;
        node.pinned = c.pinned;
        initial.push_back(node);
        // Each node owns two consecutive drawn vertices, one on either side of the strand, so node
        // i has vertices 2i and 2i + 1. collideWith relies on this layout when it moves them.
        for (float side : {-0.01f, 0.01f}) {
            MeshBufferData vertex;
            vertex.vertices = c.position + glm::vec3(0, side, 0);
            drawn.push_back(vertex);
        }
    }
    const std::size_t count = initial.size();
    const float margin = settings->colliderSkinWidth;

    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward);
        settings->useForwardCollision = forward;
        engine::ComputeBuffer nodes(count, sizeof(VerletNode));
        nodes.setData(initial);
        engine::ComputeBuffer vertices(2 * count, sizeof(MeshBufferData), engine::ComputeBufferType::Raw);
        vertices.setData(drawn);

        // Only the first pass can test this, because the field stays built for the second.
        if (forward) {
            field->collideWith(nodes, vertices, sizeof(MeshBufferData)); // before any field: nothing happens
            EXPECT_EQ(nodes.getData<VerletNode>()[0].position, initial[0].position);
        }

        field->createSDF(cube.transform(), nullptr, 0);
        field->collideWith(nodes, vertices, sizeof(MeshBufferData));
        const auto after = nodes.getData<VerletNode>();
        const auto moved = vertices.getData<MeshBufferData>();
        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            const glm::vec3 push = after[i].position - initial[i].position;
            if (cases[i].pinned == 0.0f) {
                EXPECT_GE(plumo::test::boxDistance(after[i].position, glm::vec3(0.5f)), margin - 1e-4f);
            }
            // Both vertices move by exactly the node's push, which keeps the strand's width and
            // direction.
            for (std::size_t k : {2 * i, 2 * i + 1}) {
                const glm::vec3 expected = drawn[k].vertices + push;
                EXPECT_NEAR(glm::distance(moved[k].vertices, expected), 0.0f, 1e-6f);
            }
            // Forward collision drops the motion into the surface; otherwise the velocity stays.
            const glm::vec3 velocity = after[i].position - after[i].previousPosition;
            EXPECT_NEAR(glm::distance(velocity, forward ? cases[i].forwardVelocity : cases[i].velocity), 0.0f,
                        1e-6f);
        }
        EXPECT_EQ(after[3].position, initial[3].position);
        EXPECT_EQ(after[4].position, initial[4].position);
        EXPECT_GT(after[0].position.x, 0.5f);
        nodes.release();
        vertices.release();
    }
}

// At the centre the faces are equally far away in opposite directions, so the distances around the
// node hardly say which way is out. With 15 cells across, the centre is also 7.5 cells from a
// face. The node must still reach the surface in one call.
TEST_F(SDFColliderCommonTest, NodesDeepInsideAMeshAreBroughtOut) {
    // Far from every face, at the very centre of a cube and of a ball, and off centre deep inside.
    struct Case {
        const char* name;
        std::shared_ptr<engine::Mesh> mesh;
        glm::vec3 position;
    };
    const Case cases[] = {
        {"cube centre", plumo::test::unitCube(), {0, 0, 0}},
        {"cube off centre", plumo::test::unitCube(), {0.1f, -0.15f, 0.05f}},
        {"ball centre", engine::MeshPrimitives::sphere(0.5f, 32, 16), {0, 0, 0}},
        {"ball off centre", engine::MeshPrimitives::sphere(0.5f, 32, 16), {-0.2f, 0.1f, 0}}};
    const float margin = settings->colliderSkinWidth;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::GameObject& object = engine::GameObject::create(c.name);
        // Doubling the scale gives the cube a half size of 1 and the ball a radius of 1 in world
        // units, the units of the node positions.
        object.transform().setLocalScale(glm::vec3(2.0f));
        object.addComponent<engine::MeshFilter>().setSharedMesh(c.mesh);
        object.addComponent<engine::MeshRenderer>();
        auto field = fieldOf(object);
        field->createSDF(object.transform(), nullptr, 0);
        engine::ComputeBuffer nodes(1, sizeof(VerletNode));
        nodes.setData(std::vector<VerletNode>{VerletNode::atRest(c.position)});
        engine::ComputeBuffer drawn(2, sizeof(MeshBufferData), engine::ComputeBufferType::Raw);
        drawn.setData(std::vector<MeshBufferData>(2));
        field->collideWith(nodes, drawn, sizeof(MeshBufferData));
        const glm::vec3 after = nodes.getData<VerletNode>()[0].position;
        // The ball's surface is a polygon of 32 segments: its faces lie up to 0.5 % inside the radius.
        const float outside = c.name[0] == 'c'
                                  ? plumo::test::boxDistance(after / 2.0f, glm::vec3(0.5f)) * 2.0f
                                  : glm::length(after) - 1.0f;
        EXPECT_GE(outside, margin - 0.01f) << after.x << ", " << after.y << ", " << after.z;
        // The upper limit makes sure the node stops near the surface and is not thrown far beyond
        // it.
        EXPECT_LT(outside, margin + 0.1f) << after.x << ", " << after.y << ", " << after.z;
        nodes.release();
        drawn.release();
        // The next pass calls fieldOf again, which would otherwise overwrite this baker while it
        // still holds its resources.
        baker->dispose();
        baker.reset();
    }
}

// updateSDF returns true when it built the field and false when it kept it. The content version of
// the buffer confirms that a kept field was not written to behind the scenes.
TEST_F(SDFColliderCommonTest, AFieldIsRebuiltOnlyWhenTheMeshDeformsAndFollowsRigidMotion) {
    engine::GameObject& cube = plumo::test::cubeObject();
    auto field = fieldOf(cube);
    settings->collideWithSourceMesh = true;
    settings->stiffnessRoot = settings->stiffnessTip = 30;
    EXPECT_TRUE(field->updateSDF(cube.transform(), nullptr, 0));
    const std::uint64_t built = field->sdf.contentVersion();
    EXPECT_FALSE(field->updateSDF(cube.transform(), nullptr, 0));

    // Moved and turned: the same field, the kernels look it up through the motion.
    cube.transform().setPosition({0.3f, 0.2f, -0.1f});
    cube.transform().setRotation(engine::quatFromEuler(0, 35, 20));
    // Taken after the move and used for all the checks below, so the cube must not move again
    // before the last of them.
    const glm::mat4 toCube = cube.transform().worldToLocalMatrix();
    const glm::mat4 toWorld = cube.transform().localToWorldMatrix();
    // Strands rooted on the moved cube's top face grow down through it.
    std::vector<glm::vec3> roots;
    for (const glm::vec3& local : {glm::vec3(-0.2f, 0.51f, 0.1f), glm::vec3(0.25f, 0.51f, -0.3f)}) {
        roots.push_back(glm::vec3(toWorld * glm::vec4(local, 1.0f)));
    }
    // The w of 0 leaves the cube's position out of the direction. The motion has no scale, so
    // dividing by the local length is enough to normalize the result.
    grow(roots, glm::vec3(toWorld * glm::vec4(0.3f, -1, 0, 0)) / glm::length(glm::vec3(0.3f, -1, 0)), 5,
         {0, 1, 0});
    // Returning false does not mean doing nothing: the kept field and the cube's motion still have
    // to reach the simulation kernel, or the steps that follow would not collide with the moved
    // cube.
    EXPECT_FALSE(field->updateSDF(cube.transform(), simulation->compute.get(), simulation->getKernel()));
    EXPECT_EQ(field->sdf.contentVersion(), built);
    step(20);
    const auto all = nodes();
    for (std::size_t n = 0; n < all.size(); ++n) {
        // Strands have 5 points, so every fifth node is a root, which stays where it is planted.
        if (n % 5 != 0) {
            const glm::vec3 local(toCube * glm::vec4(all[n].position, 1.0f));
            EXPECT_GE(plumo::test::boxDistance(local, glm::vec3(0.5f)), settings->colliderSkinWidth - 1e-3f)
                << n;
        }
    }
    // The collide kernel of the field itself looks through the motion too.
    engine::ComputeBuffer inside(1, sizeof(VerletNode));
    inside.setData(
        std::vector<VerletNode>{VerletNode::atRest(glm::vec3(toWorld * glm::vec4(0.3f, 0.1f, 0.2f, 1.0f)))});
    field->collideWith(inside, furMesh, sizeof(MeshBufferData));
    const glm::vec3 out(toCube * glm::vec4(inside.getData<VerletNode>()[0].position, 1.0f));
    // Checked from both sides: the node starts 0.2 inside the x face and must end at the margin,
    // neither short of it nor well past it. A lookup that ignored the turn would miss this.
    EXPECT_NEAR(plumo::test::boxDistance(out, glm::vec3(0.5f)), settings->colliderSkinWidth, 2e-3f);
    inside.release();

    // A new scale, new settings or a deformed mesh build it anew.
    cube.transform().setLocalScale(glm::vec3(1.5f));
    EXPECT_TRUE(field->updateSDF(cube.transform(), nullptr, 0));
    EXPECT_FALSE(field->updateSDF(cube.transform(), nullptr, 0));
    settings->sdfColliderResolution = 12;
    EXPECT_TRUE(field->updateSDF(cube.transform(), nullptr, 0));
    // Vertices set again where they were are no deformation; moved a cell, they are.
    auto mesh = cube.getComponent<engine::MeshFilter>()->sharedMesh();
    mesh->setVertices(plumo::test::unitCube()->vertices());
    ASSERT_TRUE(baker->bakeSkinnedMesh(true));
    EXPECT_FALSE(field->updateSDF(cube.transform(), nullptr, 0));
    std::vector<glm::vec3> grown = mesh->vertices();
    for (glm::vec3& v : grown) {
        // With a resolution of 12 the factor is 1 + 2/12. A corner at 0.5 moves by 0.083 along
        // each axis, or 0.125 in the world at scale 1.5, which is exactly one cell of 1.5 / 12.
        v *= 1.0f + 2.0f / static_cast<float>(settings->sdfColliderResolution);
    }
    mesh->setVertices(grown);
    ASSERT_TRUE(baker->bakeSkinnedMesh(true));
    EXPECT_TRUE(field->updateSDF(cube.transform(), nullptr, 0));
    EXPECT_GT(field->sdf.contentVersion(), built);
}

TEST_F(SDFColliderCommonTest, ABreathingMeshKeepsItsFieldWithinTheToleranceOfAnExactBuild) {
    // A sphere skinned to a root bone that scales it by ±4 % (0.3 cells at its surface), fixed bounds so
    // that every build has the same grid.
    auto mesh = engine::MeshPrimitives::sphere(0.5f, 24, 12);
    mesh->setBoneWeights(std::vector<engine::BoneWeight>(static_cast<std::size_t>(mesh->vertexCount()),
                                                         {glm::ivec4(0), glm::vec4(1, 0, 0, 0)}));
    mesh->setBindposes({glm::mat4(1.0f)});
    engine::GameObject& ball = engine::GameObject::create("breathing ball");
    engine::GameObject& bone = engine::GameObject::create("root bone", &ball.transform());
    auto& skinned = ball.addComponent<engine::SkinnedMeshRenderer>();
    skinned.setSharedMesh(mesh);
    skinned.bones = {engine::Ref<engine::Transform>(&bone.transform())};
    skinned.rootBone = engine::Ref<engine::Transform>(&bone.transform());
    skinned.setLocalBounds(engine::Bounds({0.013f, 0.007f, -0.011f}, glm::vec3(1.1f)));
    ball.transform().setPosition({0.2f, -0.1f, 0.3f});
    auto kept = fieldOf(ball);
    // A second field over the same renderer, baker and settings, built anew each frame to serve as
    // the reference for the kept one.
    SDFColliderCommon exact(ball.getComponent<engine::Renderer>(), baker, settings);
    const auto layout = SDFColliderCommon::computeGrid(skinned.bounds(), *settings);
    const float cell = layout.grid.cellSize;
    const float tolerance = kept->rebuildToleranceCells * cell;
    // One cell less than the full band, so that only cells with exact distances are compared.
    const float band = (SignedDistanceCell::BAND_CELLS - 1) * cell;

    constexpr int frames = 90;
    int builds = 0;
    for (int frame = 0; frame < frames; ++frame) {
        bone.transform().setLocalScale(glm::vec3(1.0f + 0.04f * std::sin(6.2832f * frame / frames)));
        // The order matters: skinning applies the bone to the vertices, baking passes them to the
        // field, and only then can updateSDF see how far they moved.
        ASSERT_TRUE(skinned.skin());
        ASSERT_TRUE(baker->bakeSkinnedMesh(false));
        builds += kept->updateSDF(ball.transform(), nullptr, 0) ? 1 : 0;
        exact.createSDF(ball.transform(), nullptr, 0);
        const auto keptValues = kept->sdf.getData<float>();
        const auto exactValues = exact.sdf.getData<float>();
        ASSERT_EQ(keptValues.size(), exactValues.size());
        float worst = 0.0f;
        for (std::size_t i = 0; i < layout.grid.cellCount(); ++i) {
            // Where collisions happen the distances are exact: the kept field is off by the mesh's motion.
            if (std::abs(exactValues[i]) < band) {
                worst = std::max(worst, std::abs(keptValues[i] - exactValues[i]));
            }
        }
        // When no point of a surface moves further than the tolerance, no distance to it changes
        // by more than that. The small extra terms allow for rounding.
        ASSERT_LE(worst, tolerance * 1.001f + 1e-6f) << "frame " << frame;
    }
    // The lower limit shows that the breathing does force rebuilds, the upper one (22 of 90
    // frames) that most frames keep the field.
    EXPECT_GT(builds, 2);
    EXPECT_LT(builds, frames / 4);

    // A pose that moves the mesh by less than the tolerance keeps the field; beyond it, it is built anew,
    // whether the bone scales, moves or turns the mesh relative to its object.
    struct PoseCase {
        glm::vec3 position;
        glm::vec3 euler;
        float scale;
        bool builds;
    };
    bone.transform().setLocalScale(glm::vec3(1.0f));
    ASSERT_TRUE(skinned.skin());
    ASSERT_TRUE(baker->bakeSkinnedMesh(false));
    // This build is the pose that the first rows of the table are measured against.
    kept->createSDF(ball.transform(), nullptr, 0);
    // Motion is measured from the last build, not from the row before, so the order of the rows
    // matters. The scale of 1 + 0.4 cells moves the surface, at radius 0.5, by 0.2 cells and keeps
    // the field; a shift of 0.3 cells rebuilds it. The fourth row repeats that shift, so only its
    // 1° turn counts, about 0.12 cells. The last turns by 6°, about 0.7 cells, and builds again.
    const PoseCase poses[] = {
        {{0.1f * cell, 0.0f, 0.0f}, {0, 0, 0}, 1.0f, false},
        {{0.0f, 0.0f, 0.0f}, {0, 0, 0}, 1.0f + 0.4f * cell, false},
        {{0.3f * cell, 0.0f, 0.0f}, {0, 0, 0}, 1.0f, true},
        {{0.3f * cell, 0.0f, 0.0f}, {0, 1, 0}, 1.0f, false},
        {{0.3f * cell, 0.0f, 0.0f}, {0, 0, 6}, 1.0f, true},
    };
    for (const PoseCase& pose : poses) {
        SCOPED_TRACE(testing::Message() << pose.position.x << ", " << pose.euler.z << ", " << pose.scale);
        bone.transform().setLocalPosition(pose.position);
        bone.transform().setLocalRotation(engine::quatFromEuler(pose.euler.x, pose.euler.y, pose.euler.z));
        bone.transform().setLocalScale(glm::vec3(pose.scale));
        ASSERT_TRUE(skinned.skin());
        ASSERT_TRUE(baker->bakeSkinnedMesh(false));
        EXPECT_EQ(kept->updateSDF(ball.transform(), nullptr, 0), pose.builds);
    }
    exact.dispose();
}

TEST_F(SDFColliderCommonTest, TheStepCollidesWithTheSourceMeshField) {
    // Strands rooted on the cube's top face grow down through it.
    engine::GameObject& cube = plumo::test::cubeObject();
    auto field = fieldOf(cube);
    settings->collideWithSourceMesh = true;
    settings->stiffnessRoot = settings->stiffnessTip = 30;
    grow({{-0.2f, 0.51f, 0.1f}, {0.25f, 0.51f, -0.3f}}, glm::normalize(glm::vec3(0.3f, -1, 0)), 5, {0, 1, 0});
    // Comes after grow, because the field is handed to the compute shader and kernel of the
    // simulation that the strands run in.
    field->createSDF(cube.transform(), simulation->compute.get(), simulation->getKernel());
    step(20);
    const auto all = nodes();
    for (int s = 0; s < strands; ++s) {
        // Starts at 1 because point 0 is the root, which is pinned and not pushed out.
        for (int i = 1; i < strandPoints; ++i) {
            EXPECT_GE(plumo::test::boxDistance(node(all, s, i).position, glm::vec3(0.5f)),
                      settings->colliderSkinWidth - 1e-3f)
                << s << ", " << i;
        }
    }
    EXPECT_TRUE(log.entries().empty());
}

// A resolution of 0 leaves no cell size to build with. createSDF then allocates no buffer and logs
// the reason, and the second call with the same settings stays silent, so a bad setting does not
// fill the log every frame.
TEST_F(SDFColliderCommonTest, AGridWithoutCellsIsReportedOnce) {
    engine::GameObject& cube = plumo::test::cubeObject();
    auto field = fieldOf(cube);
    settings->sdfColliderResolution = 0;
    field->createSDF(cube.transform(), nullptr, 0);
    field->createSDF(cube.transform(), nullptr, 0);
    EXPECT_FALSE(field->sdf.isValid());
    EXPECT_EQ(
        log.count(
            "Plumo: A distance field of 0 x 0 x 0 cells cannot be built (resolution 0, bounds width 1)."),
        1);
    EXPECT_EQ(log.entries().size(), 1u);
}

} // namespace
