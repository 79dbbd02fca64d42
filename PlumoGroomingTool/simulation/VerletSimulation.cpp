/*
 * Simulates fur strand nodes on the GPU: it owns the node and rest-position buffers and drives one
 * compute kernel that steps and solves them. setupVerlet comes first, since it creates the buffers
 * and binds them to the caller's fur-mesh kernel, which fills the rest positions that a step
 * reads. update then dispatches the step for one layer of strands, a range within buffers shared
 * by the layers. Wind, fur-mesh buffer and card bounds are set separately on the same compute
 * shader and have to be in place before that dispatch. When the simulation is inactive, setup
 * switches the fur kernel's keywords off and update does nothing.
 */
#include "PlumoGroomingTool/simulation/VerletSimulation.h"

#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/VerletProperty.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/CullAndSortController.h"
#include "PlumoGroomingTool/runtime/FurRendererSettings.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/VerletNode.h"
#include "PlumoGroomingTool/simulation/VerletRestPosition.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace PlumoGroomingTool {

namespace {

/// `setupVerlet` calls during which the fur-mesh kernel initialises the nodes.
constexpr int INIT_FRAMES = 10;

} // namespace

// The argument counts card vertices and the member counts nodes: two vertices make one node, so
// 2000 gives 1000, and a negative count gives 0, which keeps the simulation inactive.
VerletSimulation::VerletSimulation(int nodesCount, std::shared_ptr<FurRendererSettings> furRendererSettings)
    : nodesCount(std::max(nodesCount, 0) / 2), furRendererSettings(std::move(furRendererSettings)) {
    if (auto shader = engine::Resources::load<engine::ComputeShader>(VerletProperty::COMPUTE_SHADER_NAME)) {
        // Working on an instance keeps the keywords and bindings set here apart from those of
        // other users of the loaded shader.
        compute = shader->instantiate();
        verletKernel = compute->findKernel(VerletProperty::STEP_AND_SOLVE_KERNEL);
    } else {
        // compute stays null after this, so isActive returns false and the setters skip their work
        // instead of dereferencing it.
        engine::Log::error(
            fmt::format("Plumo error: The compute shader \"{}\" is missing; the fur does not move.",
                        VerletProperty::COMPUTE_SHADER_NAME));
    }
}

// Both setupVerlet and update ask this, so the fur kernel and the step agree on whether nodes are
// simulated. The null test has to stay first because the next operand dereferences the settings.
bool VerletSimulation::isActive(const VerletSimulationSettings* simulationSettings) const {
    return simulationSettings != nullptr && simulationSettings->enableMovement &&
           engine::Application::isPlaying() && nodesCount > 0 && compute != nullptr && verletKernel >= 0;
}

void VerletSimulation::setupVerlet(engine::ComputeShader& furSetupComputeShader, int kernel,
                                   const VerletSimulationSettings* simulationSettings) {
    if (!isActive(simulationSettings)) {
        // Keywords persist on a shader between dispatches, so they must be cleared explicitly;
        // otherwise the fur kernel would go on using the simulation buffers after movement is
        // switched off.
        furSetupComputeShader.disableKeyword(VerletProperty::VERLET_ENABLED);
        furSetupComputeShader.disableKeyword(VerletProperty::INIT_VERLET);
        if (compute) {
            compute->disableKeyword(VerletProperty::INIT_VERLET);
        }
        return;
    }
    initBuffers();
    furSetupComputeShader.setBuffer(kernel, VerletProperty::REST_POSITIONS, verletRestPositionsBuffer);
    furSetupComputeShader.setBuffer(kernel, VerletProperty::VERLET_NODES, verletNodesBuffer);
    furSetupComputeShader.enableKeyword(VerletProperty::VERLET_ENABLED);
    // framesCount is read before it is incremented, so the keyword is on for active calls 0 to 9
    // and off from the eleventh. Inactive calls return earlier and do not advance the count.
    furSetupComputeShader.setKeyword(VerletProperty::INIT_VERLET, framesCount < INIT_FRAMES);
    compute->enableKeyword(VerletProperty::INIT_VERLET);
    ++framesCount;
}

void VerletSimulation::update(int strandsCount, int strandNodesCount, int layerNodeStartIndex,
                              const glm::vec3& worldSpaceCameraPos,
                              const VerletSimulationSettings* simulationSettings, float normalPercent) {
    // The buffers exist only after an active setupVerlet, so an update that comes before it is
    // skipped.
    if (isActive(simulationSettings) && verletNodesBuffer.isValid()) {
        stepRelaxAndCollision(strandsCount, strandNodesCount, layerNodeStartIndex, worldSpaceCameraPos,
                              *simulationSettings, normalPercent);
    }
}

void VerletSimulation::stepRelaxAndCollision(int strandsCount, int strandNodesCount, int layerNodeStartIndex,
                                             const glm::vec3& worldSpaceCameraPos,
                                             const VerletSimulationSettings& simulationSettings,
                                             float normalPercent) {
    if (!compute || verletKernel < 0) {
        return;
    }
    // At least one iteration is needed because the step size below divides by this number. The
    // warning is logged once per object, not on every step.
    const int iterations = std::max(simulationSettings.constraintIterations, 1);
    if (iterations != simulationSettings.constraintIterations && !warnedIterations_) {
        warnedIterations_ = true;
        engine::Log::warning(
            fmt::format("Plumo: constraintIterations is {}; the simulation needs at least 1 and uses 1.",
                        simulationSettings.constraintIterations));
    }
    const bool fixedStep = furRendererSettings && furRendererSettings->runPhysicsInFixedUpdate;
    // Each strand gets a block of threads padded to a power of two: with 6 nodes rounded up to 8,
    // 100 strands need 800 threads.
    const int threadsPerStrand = CullAndSortController::nextPowerOf2(strandNodesCount);

    // One buffer is bound under two shader names, so both bindings must change together if the
    // buffer is ever replaced.
    compute->setBuffer(verletKernel, VerletProperty::VERLET_NODES, verletNodesBuffer);
    compute->setBuffer(verletKernel, VerletProperty::VERLET_NODES_SHAPE, verletNodesBuffer);
    compute->setBuffer(verletKernel, VerletProperty::REST_POSITIONS, verletRestPositionsBuffer);
    compute->setFloat(ShaderID::SOURCE_MESH_NORMAL_TO_STRAND_NORMAL_PERCENT, normalPercent);
    compute->setInt(VerletProperty::VERLET_NODES_COUNT, nodesCount);
    compute->setVector(VerletProperty::WORLD_SPACE_CAMERA_POS, glm::vec4(worldSpaceCameraPos, 0.0f));
    compute->setInt(ShaderID::LAYER_VERTEX_START_INDEX, layerNodeStartIndex);
    compute->setFloat(VerletProperty::SHAPE_CONSTRAINT_ROOT, simulationSettings.stiffnessRoot);
    compute->setFloat(VerletProperty::SHAPE_CONSTRAINT_TIP, simulationSettings.stiffnessTip);
    compute->setInt(VerletProperty::NUMBER_OF_FIXED_NODES_IN_STRAND,
                    simulationSettings.isFirstNodeFixed ? 1 : 0);
    compute->setVector(VerletProperty::GRAVITY, glm::vec4(simulationSettings.gravity, 0.0f));
    // The time step has to match the loop that calls the simulation: the fixed step when physics
    // runs in fixed update, otherwise the smoothed frame time. Missing renderer settings count as
    // the latter.
    compute->setFloat(ShaderID::DELTA_TIME,
                      fixedStep ? engine::Time::fixedDeltaTime() : engine::Time::smoothDeltaTime());
    // Drag is the share lost and the kernel receives the share kept: a drag of 0.1 sends 0.9.
    compute->setFloat(VerletProperty::DECAY, 1.0f - simulationSettings.drag);
    // The iterations' shares add up to one whole step, for example 4 iterations of 0.25.
    compute->setFloat(VerletProperty::STEP_SIZE, 1.0f / static_cast<float>(iterations));
    compute->setInt(VerletProperty::SOLVER_ITERATIONS, iterations);
    compute->setInt(VerletProperty::NEAREST_POW, threadsPerStrand);
    compute->setInt(VerletProperty::STRAND_POINTS_COUNT, strandNodesCount);
    compute->setInt(VerletProperty::LAYER_STRANDS_COUNT, strandsCount);
    // A stride of 0 becomes 1, and the upper limit of 1048576 keeps the unsigned value within int
    // range for the cast.
    compute->setInt(VerletProperty::GUIDE_STRIDE,
                    static_cast<int>(std::clamp<std::uint32_t>(simulationSettings.guideStride, 1, 1u << 20)));
    // Without a field (its source mesh's could not be built) the step goes on without it.
    compute->setKeyword(
        VerletProperty::COLLIDE_WITH_SOURCE_MESH,
        simulationSettings.isVerletColliderEnabled() &&
            compute->hasBuffer(verletKernel, SDFColliderProperty::SIGNED_DISTANCE_FIELD_READ_ONLY));
    compute->setKeyword(VerletProperty::USE_FORWARD_COLLISION, simulationSettings.useForwardCollision);
    // Set again for every dispatch because layers can differ in nodes per strand; a strand with
    // exactly the maximum still runs without the keyword.
    compute->setKeyword(VerletProperty::LONG_STRANDS,
                        strandNodesCount > VerletProperty::MAX_REGISTER_STRAND_POINTS);
    compute->dispatch(verletKernel, CSThread::toCsGroups(std::max(strandsCount, 0) * threadsPerStrand), 1, 1);
}

// Testing the node buffer alone is enough, since both buffers are created and released together.
// Later calls return early, which preserves the node positions carried from step to step.
void VerletSimulation::initBuffers() {
    if (verletNodesBuffer.isValid() || nodesCount <= 0) {
        return;
    }
    const auto count = static_cast<std::size_t>(nodesCount);
    verletNodesBuffer = engine::ComputeBuffer(count, sizeof(VerletNode));
    verletRestPositionsBuffer = engine::ComputeBuffer(count, sizeof(VerletRestPosition));
}

void VerletSimulation::setupWind(FurRendererSettings& settings) {
    if (compute && verletKernel >= 0) {
        setupWind(*compute, verletKernel, settings);
    }
}

void VerletSimulation::setupWind(engine::ComputeShader& computeShader, int kernel,
                                 FurRendererSettings& furRendererSettings) {
    WindProperties& wind = furRendererSettings.windProperties;
    const float heading = glm::radians(wind.windDirectionDegree);
    computeShader.setFloat(ShaderID::WIND_GUST, wind.gustFrequency);
    computeShader.setFloat(ShaderID::TIME, engine::Time::time());
    computeShader.setFloat(ShaderID::WIND_STRENGTH, wind.windStrength);
    // The heading turns about the vertical axis and gives a horizontal unit vector: 0 degrees
    // points along +z, 90 degrees along +x.
    computeShader.setVector(ShaderID::WIND_DIRECTION,
                            glm::vec4(std::sin(heading), 0.0f, std::cos(heading), 0.0f));
    computeShader.setTexture(kernel, ShaderID::WIND_DISTORTION_MAP, wind.getWindTexture());
}

void VerletSimulation::setFurMeshBuffer(const engine::ComputeBuffer& furMeshBuffer, int furMeshBufferStride) {
    if (compute && verletKernel >= 0) {
        compute->setBuffer(verletKernel, ShaderID::FUR_MESH_BUFFER, furMeshBuffer);
        compute->setInt(ShaderID::FUR_MESH_BUFFER_STRIDE, furMeshBufferStride);
    }
}

void VerletSimulation::setCardBounds(const engine::ComputeBuffer& cardBounds) {
    if (compute && verletKernel >= 0) {
        compute->setBuffer(verletKernel, ShaderID::CARD_BOUNDS, cardBounds);
        // Enabled only after a buffer is bound, so the kernel does not look for card bounds it was
        // never given.
        compute->enableKeyword(ShaderID::HAS_CARD_BOUNDS);
    }
}

// Only the two buffers created here are released; the fur-mesh and card-bounds buffers belong to
// the caller.
void VerletSimulation::dispose() {
    verletNodesBuffer.release();
    verletRestPositionsBuffer.release();
}

} // namespace PlumoGroomingTool
