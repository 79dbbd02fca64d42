#pragma once

#include "engine/gpu/ComputeBuffer.h"

#include <glm/glm.hpp>
#include <memory>

namespace engine {
class ComputeShader;
}

namespace PlumoGroomingTool {

class FurRendererSettings;
class VerletSimulationSettings;

/// The strand simulation of one fur renderer: the node buffers and a private copy of the compute shader
/// "VerletSimulation", whose kernel "StepAndSolve" runs once per fur layer per rendered frame, right after
/// the fur-mesh kernel has written that layer's rest shape.
///
/// Per layer the renderer calls `setupVerlet` before its fur-mesh dispatch and `update` after it. The
/// simulation runs only while the application plays and the layer's settings have `enableMovement`; the
/// buffers are made by the first such `setupVerlet` and kept until `dispose`. A fur without nodes makes no
/// buffers and is never stepped.
class VerletSimulation {
public:
    /// Keeps `nodesCount` / 2 nodes (two fur-mesh vertices each) and loads a private copy of the compute
    /// shader; makes no buffers yet.
    VerletSimulation(int nodesCount, std::shared_ptr<FurRendererSettings> furRendererSettings);
    VerletSimulation(const VerletSimulation&) = delete;
    VerletSimulation& operator=(const VerletSimulation&) = delete;

    /// Private copy of the compute shader "VerletSimulation" (null, with an error, when it is missing).
    std::shared_ptr<engine::ComputeShader> compute;
    /// `nodesCount` records of 64 bytes (`VerletNode`).
    engine::ComputeBuffer verletNodesBuffer;
    /// `nodesCount` records of 32 bytes (`VerletRestPosition`), written each frame by the fur-mesh kernel.
    engine::ComputeBuffer verletRestPositionsBuffer;
    /// Nodes of all layers.
    int nodesCount = 0;
    /// The owning renderer's settings; only `runPhysicsInFixedUpdate` is read here.
    std::shared_ptr<FurRendererSettings> furRendererSettings;
    /// Index of kernel "StepAndSolve".
    int verletKernel = -1;
    /// `setupVerlet` calls made while the simulation was active.
    int framesCount = 0;

    /// Prepares the fur-mesh dispatch of one layer: while active, binds the node buffers on `kernel` of
    /// `furSetupComputeShader`, enables "VERLET_ENABLED" there and "INIT_VERLET" for the first ten calls;
    /// otherwise disables both there and "INIT_VERLET" here.
    void setupVerlet(engine::ComputeShader& furSetupComputeShader, int kernel,
                     const VerletSimulationSettings* simulationSettings);
    /// Steps one layer (`stepRelaxAndCollision`) when `simulationSettings` is present with `enableMovement`,
    /// the application is playing and the buffers exist.
    void update(int strandsCount, int strandNodesCount, int layerNodeStartIndex,
                const glm::vec3& worldSpaceCameraPos, const VerletSimulationSettings* simulationSettings,
                float normalPercent);
    /// Binds every value of one layer's step and dispatches "StepAndSolve" once: ⌈strandsCount × nearestPow /
    /// 256⌉ groups, a block of nearestPow threads per strand (strandNodesCount rounded up to a power of two).
    /// The step collides with the source mesh's field when the settings ask for it and a field is bound.
    void stepRelaxAndCollision(int strandsCount, int strandNodesCount, int layerNodeStartIndex,
                               const glm::vec3& worldSpaceCameraPos,
                               const VerletSimulationSettings& simulationSettings, float normalPercent);
    /// Makes both buffers when the node buffer does not exist yet (none for a fur without nodes).
    void initBuffers();
    /// The wind of `settings` on this simulation's kernel.
    void setupWind(FurRendererSettings& settings);
    /// Sets the wind values of `furRendererSettings.windProperties` on `computeShader` (the distortion
    /// texture on `kernel`).
    static void setupWind(engine::ComputeShader& computeShader, int kernel,
                          FurRendererSettings& furRendererSettings);
    /// Binds the fur mesh vertex buffer and its stride in bytes for the kernel to write.
    void setFurMeshBuffer(const engine::ComputeBuffer& furMeshBuffer, int furMeshBufferStride);
    /// The fur mesh's card bounds, which the step writes with the vertices.
    void setCardBounds(const engine::ComputeBuffer& cardBounds);
    /// Index of the simulation kernel ("StepAndSolve").
    int getKernel() const { return verletKernel; }
    /// Releases both buffers.
    void dispose();

private:
    /// Movement on, playing, and there are nodes and a kernel to step them.
    bool isActive(const VerletSimulationSettings* simulationSettings) const;

    bool warnedIterations_ = false;
};

} // namespace PlumoGroomingTool
