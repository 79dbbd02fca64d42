/*
 * Checks what the strand simulation hands to its compute kernel, without running any real physics.
 * The fixture registers a recording shader under the resource name the simulation loads, so it
 * must do so before a simulation is constructed. A test then calls setupVerlet, which makes the
 * buffers and sets keywords on the fur-mesh shader, and update, which dispatches one step; the
 * recorder's bind copies the bound values into a global list that the test reads. The wind values
 * are caught the same way by a second probe kernel.
 */
#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/VerletProperty.h"
#include "PlumoGroomingTool/runtime/FurRendererSettings.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/VerletSimulation.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/KernelBindings.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"
#include "support/TestWorld.h"

#include <atomic>
#include <gtest/gtest.h>

using namespace PlumoGroomingTool;

namespace {

/// What "StepAndSolve" was handed by one dispatch.
struct StepValues {
    bool nodesShapeIsNodes = false;
    std::size_t nodes = 0;
    std::size_t rest = 0;
    float normalPercent = 0;
    int nodesCount = 0;
    glm::vec4 camera{0.0f};
    int layerStart = 0;
    float root = 0;
    float tip = 0;
    int fixedNodes = 0;
    glm::vec4 gravity{0.0f};
    float deltaTime = 0;
    float decay = 0;
    float stepSize = 0;
    int iterations = 0;
    int nearestPow = 0;
    int strandPoints = 0;
    int layerStrands = 0;
    bool collideWithSourceMesh = false;
    bool forwardCollision = false;
    bool initVerlet = false;
};

// The shader creates its kernel from a type, so a test holds no kernel object to ask; the records
// go to globals instead. They outlive a test, so they are cleared at the start of the next one.
std::vector<StepValues> steps;
// Atomic because execute may be called from several threads at once. Relaxed order is enough,
// since nothing but the total is read, after the dispatch.
std::atomic<int> groupsRun{0};

/// A "StepAndSolve" that records its values and counts the groups it runs.
class RecordingStepKernel : public engine::ComputeKernel {
public:
    // The group size of 256 decides how many groups a step needs, which the first test works out
    // from the strand count.
    RecordingStepKernel() : ComputeKernel(std::string(VerletProperty::STEP_AND_SOLVE_KERNEL), {256, 1, 1}) {}
    void bind(engine::KernelBindings& b) override {
        StepValues seen;
        // Read as raw bytes, so the counts below come from the bound size divided by the element
        // strides, 64 for a node and 32 for a rest position. The first test checks those two
        // strides on the buffers themselves.
        const auto nodes = b.buffer<const std::byte>(VerletProperty::VERLET_NODES);
        // Equal data pointers show that one and the same buffer is bound under both names.
        seen.nodesShapeIsNodes =
            b.buffer<const std::byte>(VerletProperty::VERLET_NODES_SHAPE).data() == nodes.data();
        seen.nodes = nodes.size() / 64;
        seen.rest = b.buffer<const std::byte>(VerletProperty::REST_POSITIONS).size() / 32;
        seen.normalPercent = b.getFloat(ShaderID::SOURCE_MESH_NORMAL_TO_STRAND_NORMAL_PERCENT);
        seen.nodesCount = b.getInt(VerletProperty::VERLET_NODES_COUNT);
        seen.camera = b.getVector(VerletProperty::WORLD_SPACE_CAMERA_POS);
        seen.layerStart = b.getInt(ShaderID::LAYER_VERTEX_START_INDEX);
        seen.root = b.getFloat(VerletProperty::SHAPE_CONSTRAINT_ROOT);
        seen.tip = b.getFloat(VerletProperty::SHAPE_CONSTRAINT_TIP);
        seen.fixedNodes = b.getInt(VerletProperty::NUMBER_OF_FIXED_NODES_IN_STRAND);
        seen.gravity = b.getVector(VerletProperty::GRAVITY);
        seen.deltaTime = b.getFloat(ShaderID::DELTA_TIME);
        seen.decay = b.getFloat(VerletProperty::DECAY);
        seen.stepSize = b.getFloat(VerletProperty::STEP_SIZE);
        seen.iterations = b.getInt(VerletProperty::SOLVER_ITERATIONS);
        seen.nearestPow = b.getInt(VerletProperty::NEAREST_POW);
        seen.strandPoints = b.getInt(VerletProperty::STRAND_POINTS_COUNT);
        seen.layerStrands = b.getInt(VerletProperty::LAYER_STRANDS_COUNT);
        seen.collideWithSourceMesh = b.isKeywordEnabled(VerletProperty::COLLIDE_WITH_SOURCE_MESH);
        seen.forwardCollision = b.isKeywordEnabled(VerletProperty::USE_FORWARD_COLLISION);
        seen.initVerlet = b.isKeywordEnabled(VerletProperty::INIT_VERLET);
        steps.push_back(seen);
    }
    void execute(const engine::KernelThread& thread) const override {
        // execute runs once for every thread, so counting just the first thread of a group gives
        // groups rather than threads.
        if (thread.groupIndex == 0) {
            groupsRun.fetch_add(1, std::memory_order_relaxed);
        }
    }
};

/// Wind values as a kernel sees them.
struct WindValues {
    glm::vec4 direction{0.0f};
    float gust = 0;
    float strength = 0;
    float time = 0;
    const engine::Texture2D* texture = nullptr;
};
// Overwritten by each bind of the probe, so it holds the values of the latest dispatch.
WindValues windSeen;

/// A "StepAndSolve" that records the wind values.
class WindProbe : public engine::ComputeKernel {
public:
    // With a group of one thread, a dispatch of 1 × 1 × 1 is the smallest that still triggers
    // bind.
    WindProbe() : ComputeKernel(std::string(VerletProperty::STEP_AND_SOLVE_KERNEL), {1, 1, 1}) {}
    void bind(engine::KernelBindings& b) override {
        // Filled by position, so the order here must follow the order of the fields in WindValues.
        windSeen = {b.getVector(ShaderID::WIND_DIRECTION), b.getFloat(ShaderID::WIND_GUST),
                    b.getFloat(ShaderID::WIND_STRENGTH), b.getFloat(ShaderID::TIME),
                    b.texture(ShaderID::WIND_DISTORTION_MAP)};
    }
    void execute(const engine::KernelThread&) const override {}
};

/// Stands in for the fur-mesh kernel, whose keywords and bindings the simulation sets.
class FurMeshStandIn : public engine::ComputeKernel {
public:
    FurMeshStandIn() : ComputeKernel(std::string(ShaderID::UPDATE_FUR_MESH_KERNEL), {256, 1, 1}) {}
    void bind(engine::KernelBindings&) override {}
    void execute(const engine::KernelThread&) const override {}
};

class VerletSimulationTest : public plumo::test::TestWorld {
protected:
    VerletSimulationTest() {
        // The simulation finds its step shader by this name, so the recorder has to be in place
        // before a test constructs one.
        engine::Resources::add(std::string(VerletProperty::COMPUTE_SHADER_NAME),
                               engine::ComputeShader::create(engine::ComputeProgram::of<RecordingStepKernel>(
                                   std::string(VerletProperty::COMPUTE_SHADER_NAME))));
        furSetup =
            engine::ComputeShader::create(engine::ComputeProgram::of<FurMeshStandIn>("ProceduralFurSetup"));
        furSettings->verletSimulationSettings = settings;
        steps.clear();
        groupsRun = 0;
    }
    ~VerletSimulationTest() override {
        // Resources are global: left registered, the recorder would be found by later tests that
        // expect another shader under this name.
        engine::Resources::remove<engine::ComputeShader>(VerletProperty::COMPUTE_SHADER_NAME);
    }

    // The same object is shared with furSettings, so a change made through this pointer reaches
    // the simulation by either route.
    std::shared_ptr<VerletSimulationSettings> settings = std::make_shared<VerletSimulationSettings>();
    std::shared_ptr<FurRendererSettings> furSettings = std::make_shared<FurRendererSettings>();
    std::shared_ptr<engine::ComputeShader> furSetup;
};

TEST_F(VerletSimulationTest, DefaultSettingsStepWithTheTableValues) {
    runFrames(3);
    settings->collideWithSourceMesh = true;
    // Two vertices belong to one node, so 20000 vertices give 10000 nodes.
    VerletSimulation simulation(20000, furSettings);
    EXPECT_EQ(simulation.nodesCount, 10000);
    EXPECT_FALSE(simulation.verletNodesBuffer.isValid()); // made by the first active set-up
    simulation.setupVerlet(*furSetup, 0, settings.get());
    ASSERT_TRUE(simulation.verletNodesBuffer.isValid());
    EXPECT_EQ(simulation.verletNodesBuffer.stride(), 64u);
    EXPECT_EQ(simulation.verletRestPositionsBuffer.stride(), 32u);

    // Without a field bound the step goes on without colliding with the source mesh.
    simulation.update(1000, 9, 500, {1, 2, 3}, settings.get(), 0.25f);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_FALSE(steps[0].collideWithSourceMesh);
    steps.clear();
    // What the field contains does not matter, as the recorder never reads it; being bound to the
    // step kernel is what lets the collision keyword be set. The buffer must live until the update
    // below has dispatched.
    const engine::ComputeBuffer field(8, sizeof(float));
    simulation.compute->setBuffer(simulation.getKernel(),
                                  SDFColliderProperty::SIGNED_DISTANCE_FIELD_READ_ONLY, field);
    // 1000 strands of 9 nodes starting at node 500 end at node 9499, inside the 10000 nodes of the
    // buffer.
    simulation.update(1000, 9, 500, {1, 2, 3}, settings.get(), 0.25f);

    ASSERT_EQ(steps.size(), 1u);
    const StepValues& seen = steps[0];
    EXPECT_TRUE(seen.nodesShapeIsNodes);
    EXPECT_EQ(seen.nodes, 10000u);
    EXPECT_EQ(seen.rest, 10000u);
    EXPECT_FLOAT_EQ(seen.normalPercent, 0.25f);
    EXPECT_EQ(seen.nodesCount, 10000);
    EXPECT_EQ(seen.camera, glm::vec4(1, 2, 3, 0));
    EXPECT_EQ(seen.layerStart, 500);
    EXPECT_FLOAT_EQ(seen.root, 30.0f);
    EXPECT_FLOAT_EQ(seen.tip, 5.0f);
    EXPECT_EQ(seen.fixedNodes, 0);
    EXPECT_EQ(seen.gravity, glm::vec4(0.0f, -0.3f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(seen.deltaTime, engine::Time::smoothDeltaTime());
    EXPECT_FLOAT_EQ(seen.decay, 0.5f);
    // The step size is the inverse of the iteration count: 1/18 for the default 18 iterations, and
    // 0.25 for the 4 set further down.
    EXPECT_FLOAT_EQ(seen.stepSize, 1.0f / 18.0f);
    EXPECT_EQ(seen.iterations, 18);
    EXPECT_EQ(seen.nearestPow, 16);
    EXPECT_EQ(seen.strandPoints, 9);
    EXPECT_EQ(seen.layerStrands, 1000);
    EXPECT_TRUE(seen.collideWithSourceMesh);
    EXPECT_TRUE(seen.forwardCollision);
    EXPECT_TRUE(seen.initVerlet);
    // steps was cleared between the two updates but groupsRun was not, so both dispatches count. A
    // strand of 9 nodes takes 16 threads: 16000 threads / 256 = 62.5, rounded up to 63 groups.
    EXPECT_EQ(groupsRun.load(), 2 * 63); // ⌈1000 × 16 / 256⌉ per step

    // Changed settings reach the next step; the fixed step is used when physics runs in fixed update.
    settings->isFirstNodeFixed = true;
    settings->useForwardCollision = false;
    // The field is still bound, so the platform flag alone must switch off the collision with the
    // source mesh.
    settings->isUnsupportedSDFPlatform = true;
    settings->drag = 0.2f;
    settings->constraintIterations = 4;
    furSettings->runPhysicsInFixedUpdate = true;
    simulation.update(10, 8, 0, {}, settings.get(), 0.0f);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].fixedNodes, 1);
    EXPECT_FALSE(steps[1].forwardCollision);
    EXPECT_FALSE(steps[1].collideWithSourceMesh);
    // Decay is what drag leaves over: 1 − 0.2 = 0.8.
    EXPECT_FLOAT_EQ(steps[1].decay, 0.8f);
    EXPECT_FLOAT_EQ(steps[1].stepSize, 0.25f);
    EXPECT_FLOAT_EQ(steps[1].deltaTime, engine::Time::fixedDeltaTime());
    EXPECT_EQ(steps[1].nearestPow, 8);
    simulation.dispose();
    EXPECT_FALSE(simulation.verletNodesBuffer.isValid());
}

TEST_F(VerletSimulationTest, EachStrandGetsAPowerOfTwoThreads) {
    VerletSimulation simulation(200, furSettings);
    simulation.setupVerlet(*furSetup, 0, settings.get());
    // The count is rounded up to a power of two, not to the nearest one: 9 becomes 16 although 8
    // is closer, and 5 becomes 8 although 4 is. Rounding down would leave nodes without a thread.
    // A count that is already a power of two, 1 included, stays as it is.
    for (const auto& [nodes, threads] : {std::pair{8, 8}, {9, 16}, {1, 1}, {5, 8}}) {
        simulation.update(1, nodes, 0, {}, settings.get(), 0.0f);
        EXPECT_EQ(steps.back().nearestPow, threads) << nodes;
        EXPECT_EQ(steps.back().strandPoints, nodes);
    }
}

TEST_F(VerletSimulationTest, TwoLayersInitialiseTheNodesDuringTheFirstFiveFrames) {
    VerletSimulation simulation(200, furSettings);
    // No engine frame runs in this loop; a frame here is one set-up and one update for each of the
    // two layers. The keyword must therefore stay on for the first ten set-ups and be off from the
    // eleventh.
    for (int frame = 0; frame < 7; ++frame) {
        for (int layer = 0; layer < 2; ++layer) {
            simulation.setupVerlet(*furSetup, 0, settings.get());
            EXPECT_EQ(furSetup->isKeywordEnabled(VerletProperty::INIT_VERLET), frame < 5) << frame;
            EXPECT_TRUE(furSetup->isKeywordEnabled(VerletProperty::VERLET_ENABLED));
            // A layer holds 5 × 10 = 50 nodes, so the second starts at node 50 and the two fill
            // the 100 nodes exactly.
            simulation.update(5, 10, layer * 50, {}, settings.get(), 0.0f);
        }
    }
    // framesCount goes up with every active set-up, so seven rounds of two layers make 14, not 7.
    EXPECT_EQ(simulation.framesCount, 14);
    ASSERT_EQ(steps.size(), 14u);
    for (const StepValues& seen : steps) {
        EXPECT_TRUE(seen.initVerlet); // always on for the step itself
    }
    EXPECT_EQ(steps[0].layerStart, 0);
    EXPECT_EQ(steps[1].layerStart, 50);
}

TEST_F(VerletSimulationTest, ALayerWithoutMovementIsNotStepped) {
    auto still = std::make_shared<VerletSimulationSettings>();
    still->enableMovement = false;
    VerletSimulation simulation(200, furSettings);

    // The moving layer goes first, so that the buffers exist and the keywords are on. Otherwise
    // the checks for the still layer would pass without it having switched anything off.
    simulation.setupVerlet(*furSetup, 0, settings.get());
    simulation.update(5, 10, 0, {}, settings.get(), 0.0f);
    EXPECT_TRUE(furSetup->isKeywordEnabled(VerletProperty::VERLET_ENABLED));
    simulation.setupVerlet(*furSetup, 0, still.get());
    EXPECT_FALSE(furSetup->isKeywordEnabled(VerletProperty::VERLET_ENABLED));
    EXPECT_FALSE(furSetup->isKeywordEnabled(VerletProperty::INIT_VERLET));
    // The step's own shader had this keyword on for the first layer's update, and the still
    // layer's set-up must clear it there too.
    EXPECT_FALSE(simulation.compute->isKeywordEnabled(VerletProperty::INIT_VERLET));
    simulation.update(5, 10, 50, {}, still.get(), 0.0f);
    // Null settings are treated like a layer without movement: the call returns without a step.
    simulation.update(5, 10, 50, {}, nullptr, 0.0f);

    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].layerStart, 0);
    EXPECT_EQ(simulation.framesCount, 1); // only active set-ups count
}

TEST_F(VerletSimulationTest, NothingMovesBeforeTheFirstActiveSetUpOrWithoutNodes) {
    VerletSimulation simulation(200, furSettings);
    // The node buffers are made in setupVerlet, so an update before it has nothing to step and
    // must return quietly.
    simulation.update(5, 10, 0, {}, settings.get(), 0.0f);
    EXPECT_TRUE(steps.empty());

    // A fur without strands has one vertex and no nodes: no buffers, no step, no error.
    VerletSimulation empty(1, furSettings);
    EXPECT_EQ(empty.nodesCount, 0);
    empty.setupVerlet(*furSetup, 0, settings.get());
    EXPECT_FALSE(empty.verletNodesBuffer.isValid());
    EXPECT_FALSE(furSetup->isKeywordEnabled(VerletProperty::VERLET_ENABLED));
    empty.update(0, 5, 0, {}, settings.get(), 0.0f);
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(VerletSimulationTest, ZeroIterationsAreReportedOnceAndRunAsOne) {
    // The step size is one divided by this count, so zero has to be replaced before the division;
    // with the replacement of 1 the step size becomes 1.
    settings->constraintIterations = 0;
    VerletSimulation simulation(200, furSettings);
    simulation.setupVerlet(*furSetup, 0, settings.get());
    simulation.update(5, 10, 0, {}, settings.get(), 0.0f);
    // The second update meets the same zero but must not log it again, hence the count of 1 at the
    // end.
    simulation.update(5, 10, 0, {}, settings.get(), 0.0f);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].iterations, 1);
    EXPECT_FLOAT_EQ(steps[1].stepSize, 1.0f);
    EXPECT_EQ(log.count("Plumo: constraintIterations is 0; the simulation needs at least 1 and uses 1."), 1);
}

TEST_F(VerletSimulationTest, SetsTheWindOfTheRenderersSettings) {
    auto procedural = std::make_shared<engine::Texture2D>(4, 4);
    // The settings have no wind texture yet, so setupWind has to look it up under this name and
    // store it in them.
    engine::Resources::add("WindTexProceduralFur", procedural);
    auto shader = engine::ComputeShader::create(engine::ComputeProgram::of<WindProbe>("probe"));
    runFrames(5);

    VerletSimulation::setupWind(*shader, 0, *furSettings);
    // setupWind just sets values on the shader; they reach windSeen when a dispatch binds the
    // kernel.
    shader->dispatch(0, 1, 1, 1);
    // The angle goes through sine and cosine, so x and z are compared with a tolerance, while y
    // and w are never computed from it and must be exactly zero.
    EXPECT_NEAR(windSeen.direction.x, 1.0f, 1e-6f); // 90 degrees blows along +x
    EXPECT_NEAR(windSeen.direction.z, 0.0f, 1e-6f);
    EXPECT_EQ(windSeen.direction.y, 0.0f);
    EXPECT_EQ(windSeen.direction.w, 0.0f);
    EXPECT_FLOAT_EQ(windSeen.gust, 0.2f);
    EXPECT_FLOAT_EQ(windSeen.strength, 0.002f);
    EXPECT_FLOAT_EQ(windSeen.time, engine::Time::time());
    EXPECT_EQ(windSeen.texture, procedural.get());
    EXPECT_EQ(furSettings->windProperties.windTex, procedural); // loaded once and kept

    // From the settings, on the simulation's own kernel; a texture of the settings' own wins.
    auto own = std::make_shared<engine::Texture2D>(2, 2);
    furSettings->windProperties.windTex = own;
    furSettings->windProperties.windDirectionDegree = 0.0f;
    // Takes the place of the recorder under the same name. This has to come before the simulation
    // below is constructed, or its shader would still be the recorder.
    engine::Resources::add(
        std::string(VerletProperty::COMPUTE_SHADER_NAME),
        engine::ComputeShader::create(engine::ComputeProgram::of<WindProbe>("VerletSimulation")));
    VerletSimulation simulation(10, furSettings);
    simulation.setupWind(*furSettings);
    simulation.compute->dispatch(simulation.getKernel(), 1, 1, 1);
    EXPECT_NEAR(windSeen.direction.z, 1.0f, 1e-6f); // 0 degrees blows along +z
    EXPECT_EQ(windSeen.texture, own.get());
    // The fixture's destructor removes the shader but knows nothing of this texture, so it is
    // taken out here.
    engine::Resources::remove<engine::Texture2D>("WindTexProceduralFur");
}

// A plain TEST without the fixture, so no TestWorld puts the engine into play. The default
// settings do allow movement, which leaves the missing play state as the reason that nothing is
// set up or stepped. Registering, clearing and removing are done by hand here.
TEST(VerletSimulationOutsidePlay, KeepsTheRestShape) {
    engine::Resources::add(std::string(VerletProperty::COMPUTE_SHADER_NAME),
                           engine::ComputeShader::create(engine::ComputeProgram::of<RecordingStepKernel>(
                               std::string(VerletProperty::COMPUTE_SHADER_NAME))));
    auto furSetup =
        engine::ComputeShader::create(engine::ComputeProgram::of<FurMeshStandIn>("ProceduralFurSetup"));
    // Switched on beforehand, so that the check below proves the set-up turns it off rather than
    // finding it off from the start.
    furSetup->enableKeyword(VerletProperty::VERLET_ENABLED);
    VerletSimulationSettings settings;
    steps.clear();

    VerletSimulation simulation(200, std::make_shared<FurRendererSettings>());
    simulation.setupVerlet(*furSetup, 0, &settings);
    simulation.update(5, 10, 0, {}, &settings, 0.0f);
    EXPECT_FALSE(furSetup->isKeywordEnabled(VerletProperty::VERLET_ENABLED));
    EXPECT_FALSE(simulation.verletNodesBuffer.isValid());
    EXPECT_EQ(simulation.framesCount, 0);
    EXPECT_TRUE(steps.empty());
    engine::Resources::remove<engine::ComputeShader>(VerletProperty::COMPUTE_SHADER_NAME);
}

} // namespace
