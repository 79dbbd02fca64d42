// Node-iterations per second of "StepAndSolve": a ball of fur strands with the specified 18 iterations,
// colliding with two spheres, a capsule and the ball's own distance field. Run pinned (taskset) and divide by
// the cores to get the per-core figure.
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/VerletProperty.h"
#include "PlumoGroomingTool/runtime/MeshBufferData.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/ColliderHelper.h"
#include "PlumoGroomingTool/simulation/ColliderStruct.h"
#include "PlumoGroomingTool/simulation/VerletNode.h"
#include "PlumoGroomingTool/simulation/VerletRestPosition.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/resources/Resources.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <vector>

using namespace PlumoGroomingTool;

namespace {

// Sets the solver's iteration count, its step size and the reported rate together, so changing it
// here keeps the three consistent.
constexpr int ITERATIONS = 18;
constexpr int NODES_PER_STRAND = 9;
constexpr float BALL_RADIUS = 0.5f;
// Nine nodes have eight segments between them, so a strand is 0.16 long and its tip rests at
// radius 0.66.
constexpr float SEGMENT = 0.02f;

/// The layer's buffers and a private "VerletSimulation" ready to dispatch.
struct FurBall {
    explicit FurBall(int strands, int guideStride) : strands(strands) {
        registerComputeShaders();
        compute = engine::Resources::load<engine::ComputeShader>(VerletProperty::COMPUTE_SHADER_NAME)
                      ->instantiate();
        const auto nodeCount = static_cast<std::size_t>(strands * NODES_PER_STRAND);
        std::vector<VerletRestPosition> rest(nodeCount);
        std::vector<VerletNode> initial(nodeCount);
        // Roots spread evenly over the ball (a golden-angle spiral), strands standing out along the normal.
        for (int s = 0; s < strands; ++s) {
            // Equal steps in height give each strand an equal share of the sphere's surface. The
            // half offset keeps y strictly between -1 and 1, so the square root below gets a
            // positive number: with 4096 strands the first y is 1 - 1/4096.
            const float y = 1.0f - 2.0f * (static_cast<float>(s) + 0.5f) / static_cast<float>(strands);
            const float ring = std::sqrt(1.0f - y * y);
            // The turn between neighbouring strands is about 2.4 radians, or 137.5 degrees, which
            // keeps the roots from lining up in columns.
            const float angle = static_cast<float>(s) * glm::pi<float>() * (3.0f - std::sqrt(5.0f));
            const glm::vec3 normal{ring * std::cos(angle), y, ring * std::sin(angle)};
            for (int i = 0; i < NODES_PER_STRAND; ++i) {
                // The nodes of a strand are contiguous, root first: node 2 of strand 3 is at 29.
                const auto n = static_cast<std::size_t>(s * NODES_PER_STRAND + i);
                // The root gets 0 where all other nodes get 1. Positions start on the surface at
                // radius 0.5 and move out by one segment per node.
                rest[n] = {normal * (BALL_RADIUS + SEGMENT * static_cast<float>(i)), i == 0 ? 0.0f : 1.0f,
                           normal, 0.005f};
                initial[n] = VerletNode::atRest(rest[n].position);
            }
        }
        nodes = engine::ComputeBuffer(nodeCount, sizeof(VerletNode));
        nodes.setData(initial);
        restPositions = engine::ComputeBuffer(nodeCount, sizeof(VerletRestPosition));
        restPositions.setData(rest);
        // Two vertices per node, so a strand of 9 nodes owns 18 records.
        furMesh = engine::ComputeBuffer(2 * nodeCount, sizeof(MeshBufferData),
                                        engine::ComputeBufferType::Vertex | engine::ComputeBufferType::Raw);
        furMesh.setData(std::vector<MeshBufferData>(2 * nodeCount));

        // All three reach into the shell between 0.5 and 0.66 where the strands stand, so there
        // are contacts to solve. The first sphere's centre is about 0.67 from the origin, which
        // puts its near side at 0.57. The capsule has its second end point where the spheres carry
        // the collider id.
        const std::vector<ColliderStruct> records{
            {{0.6f, 0.3f, 0.0f}, ColliderHelper::SPHERE_COLLIDER_ID, 0.1f},
            {{0.0f, -0.6f, 0.2f}, ColliderHelper::SPHERE_COLLIDER_ID, 0.08f},
            {{-0.6f, -0.2f, -0.3f}, {-0.6f, -0.2f, 0.3f}, 0.08f}};
        colliders = engine::ComputeBuffer(records.size(), sizeof(ColliderStruct));
        colliders.setData(records);

        // The ball's own distance field on the grid the renderer would build (41 cells a side).
        constexpr int cells = 41;
        // A cell is 1/15 wide, so the 41 cells span about 2.73 and the grid reaches 1.37 from the
        // centre on each axis, well past the strand tips.
        const float cellSize = 2.0f * BALL_RADIUS / 15.0f;
        const glm::vec3 origin(-cellSize * static_cast<float>(cells) * 0.5f);
        std::vector<float> distances;
        // x varies fastest, then y, then z, so cell (x, y, z) is stored at x + 41 * (y + 41 * z).
        // The order of the loops decides this layout.
        for (int z = 0; z < cells; ++z) {
            for (int y = 0; y < cells; ++y) {
                for (int x = 0; x < cells; ++x) {
                    const glm::vec3 centre = origin + (glm::vec3(x, y, z) + 0.5f) * cellSize;
                    // Sampled at the cell centre: negative inside the ball, positive outside. The
                    // middle cell (20, 20, 20) is centred on the origin and holds about -0.5.
                    distances.push_back(glm::length(centre) - BALL_RADIUS);
                }
            }
        }
        field = engine::ComputeBuffer(distances.size(), sizeof(float));
        field.setData(distances);

        const int kernel = compute->findKernel(VerletProperty::STEP_AND_SOLVE_KERNEL);
        compute->setBuffer(kernel, VerletProperty::VERLET_NODES, nodes);
        // The same buffer is bound under both names, so a write through one is a write to the
        // memory behind the other.
        compute->setBuffer(kernel, VerletProperty::VERLET_NODES_SHAPE, nodes);
        compute->setBuffer(kernel, VerletProperty::REST_POSITIONS, restPositions);
        compute->setBuffer(kernel, ShaderID::FUR_MESH_BUFFER, furMesh);
        compute->setInt(ShaderID::FUR_MESH_BUFFER_STRIDE, sizeof(MeshBufferData));
        compute->setBuffer(kernel, ShaderID::COLLIDER_BUFFER, colliders);
        compute->setInt(ShaderID::COLLIDERS_COUNT, static_cast<int>(records.size()));
        compute->enableKeyword(ShaderID::HAS_COLLIDERS);
        compute->setBuffer(kernel, SDFColliderProperty::SIGNED_DISTANCE_FIELD_READ_ONLY, field);
        compute->setVector(SDFColliderProperty::ORIGIN, glm::vec4(origin, 0.0f));
        compute->setFloat(SDFColliderProperty::CELL_SIZE, cellSize);
        compute->setInt(SDFColliderProperty::NUM_CELLS_X, cells);
        compute->setInt(SDFColliderProperty::NUM_CELLS_Y, cells);
        compute->setInt(SDFColliderProperty::NUM_CELLS_Z, cells);
        compute->setFloat(SDFColliderProperty::COLLISION_MARGIN, 0.01f);
        compute->enableKeyword(VerletProperty::COLLIDE_WITH_SOURCE_MESH);
        compute->enableKeyword(VerletProperty::USE_FORWARD_COLLISION);
        compute->setFloat(ShaderID::SOURCE_MESH_NORMAL_TO_STRAND_NORMAL_PERCENT, 0.5f);
        compute->setInt(VerletProperty::VERLET_NODES_COUNT, static_cast<int>(nodeCount));
        compute->setVector(VerletProperty::WORLD_SPACE_CAMERA_POS, glm::vec4(0, 0.5f, -3, 0));
        compute->setInt(ShaderID::LAYER_VERTEX_START_INDEX, 0);
        compute->setFloat(VerletProperty::SHAPE_CONSTRAINT_ROOT, 30.0f);
        compute->setFloat(VerletProperty::SHAPE_CONSTRAINT_TIP, 5.0f);
        compute->setInt(VerletProperty::NUMBER_OF_FIXED_NODES_IN_STRAND, 0);
        compute->setVector(VerletProperty::GRAVITY, glm::vec4(0, -0.3f, 0, 0));
        compute->setFloat(ShaderID::DELTA_TIME, 1.0f / 60.0f);
        compute->setFloat(VerletProperty::DECAY, 0.5f);
        // Eighteen iterations of 1/18 add up to one.
        compute->setFloat(VerletProperty::STEP_SIZE, 1.0f / ITERATIONS);
        compute->setInt(VerletProperty::SOLVER_ITERATIONS, ITERATIONS);
        compute->setInt(VerletProperty::NEAREST_POW, 16);
        compute->setInt(VerletProperty::STRAND_POINTS_COUNT, NODES_PER_STRAND);
        compute->setInt(VerletProperty::LAYER_STRANDS_COUNT, strands);
        compute->setInt(VerletProperty::GUIDE_STRIDE, guideStride);
        compute->setFloat(ShaderID::WIND_STRENGTH, 0.002f);
        compute->setFloat(ShaderID::WIND_GUST, 0.2f);
        compute->setVector(ShaderID::WIND_DIRECTION, glm::vec4(1, 0, 0, 0));
        // Sixteen invocations per strand in groups of 256, rounded up: 4096 strands need 256
        // groups and 65,536 need 4096. The guide stride does not change the number.
        groups = (strands * 16 + 255) / 256;
    }

    // Only the time changes between calls. The node buffer stays bound and is not refilled, so
    // each step continues from the state the last one left.
    void step(float time) {
        compute->setFloat(ShaderID::TIME, time);
        // The buffers were bound to the index findKernel returned, so this relies on that kernel
        // being number 0.
        compute->dispatch(0, groups, 1, 1);
    }

    int strands;
    int groups = 0;
    std::shared_ptr<engine::ComputeShader> compute;
    engine::ComputeBuffer nodes;
    engine::ComputeBuffer restPositions;
    engine::ComputeBuffer furMesh;
    engine::ComputeBuffer colliders;
    engine::ComputeBuffer field;
};

/// Arguments: strands, guide stride. The rate counts simulated nodes × iterations.
void stepAndSolve(benchmark::State& state) {
    const auto strands = static_cast<int>(state.range(0));
    const auto guideStride = static_cast<int>(state.range(1));
    FurBall ball(strands, guideStride);
    float time = 0.0f;
    // Half a second of simulated time passes untimed, so the strands have left their rest pose
    // before measuring starts. The clock runs on into the timed loop without a jump, in the same
    // 1/60 s steps as the shader's delta time.
    for (int warmUp = 0; warmUp < 30; ++warmUp) {
        ball.step(time += 1.0f / 60.0f);
    }
    for (auto _ : state) {
        ball.step(time += 1.0f / 60.0f);
    }
    // Counts one strand in every guideStride, with a partial last stride counted as one. 65,536
    // strands at stride 4 give 16,384 × 9 = 147,456 nodes, or 2,654,208 node-iterations per step.
    // The division is done in double so that ceil still sees the fraction.
    const double simulated = std::ceil(static_cast<double>(strands) / guideStride) * NODES_PER_STRAND;
    state.counters["node_iterations_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * simulated * ITERATIONS, benchmark::Counter::kIsRate);
}

} // namespace

// The first two cases differ in the number of strands alone, the last two in the guide stride
// alone.
BENCHMARK(stepAndSolve)
    ->Args({4096, 1})
    ->Args({65536, 1})
    ->Args({65536, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
