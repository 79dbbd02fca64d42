#pragma once

#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/runtime/FurRendererSettings.h"
#include "PlumoGroomingTool/runtime/MeshBufferData.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/VerletNode.h"
#include "PlumoGroomingTool/simulation/VerletRestPosition.h"
#include "PlumoGroomingTool/simulation/VerletSimulation.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "engine/gpu/ComputeShader.h"
#include "support/TestWorld.h"

#include <memory>
#include <vector>

namespace plumo::test {

/// Stands in for the fur-mesh kernel: the fixture writes what it would write.
class FurMeshKernelStandIn : public engine::ComputeKernel {
public:
    FurMeshKernelStandIn()
        : ComputeKernel(std::string(PlumoGroomingTool::ShaderID::UPDATE_FUR_MESH_KERNEL), {256, 1, 1}) {}
    void bind(engine::KernelBindings&) override {}
    void execute(const engine::KernelThread&) const override {}
};

/// A layer of straight strands simulated by the real "StepAndSolve" kernel, with the rest shape, the nodes
/// and the fur-mesh vertices written the way the fur-mesh kernel writes them. Physics runs on the fixed step
/// (0.02 s); gravity and wind start at zero.
class StrandFixture : public TestWorld {
protected:
    static constexpr float HALF_WIDTH = 0.01f;
    static constexpr float SEGMENT = 0.03f;

    StrandFixture() {
        PlumoGroomingTool::registerComputeShaders();
        furSettings->runPhysicsInFixedUpdate = true;
        furSettings->windProperties.windStrength = 0.0f;
        furSettings->verletSimulationSettings = settings;
        settings->gravity = glm::vec3(0.0f);
    }

    /// Strands rooted at `roots`, each of `points` nodes `SEGMENT` apart along `direction`, with the source
    /// normal `normal`; node 0 is the root. `extraNodes` more nodes follow the layer in the buffers.
    void grow(const std::vector<glm::vec3>& roots, const glm::vec3& direction, int points,
              const glm::vec3& normal = {1, 0, 0}, int extraNodes = 0) {
        strandPoints = points;
        strands = static_cast<int>(roots.size());
        const int nodes = strands * points + extraNodes;
        simulation = std::make_unique<PlumoGroomingTool::VerletSimulation>(2 * nodes, furSettings);
        furMesh = engine::ComputeBuffer(static_cast<std::size_t>(2 * nodes),
                                        sizeof(PlumoGroomingTool::MeshBufferData),
                                        engine::ComputeBufferType::Vertex | engine::ComputeBufferType::Raw);
        simulation->setFurMeshBuffer(furMesh, sizeof(PlumoGroomingTool::MeshBufferData));
        simulation->setupVerlet(*furSetup, 0, settings.get());

        rest.assign(static_cast<std::size_t>(nodes), {});
        for (int s = 0; s < strands; ++s) {
            for (int i = 0; i < points; ++i) {
                rest[static_cast<std::size_t>(s * points + i)] = {
                    roots[static_cast<std::size_t>(s)] + direction * (SEGMENT * static_cast<float>(i)),
                    i == 0 ? 0.0f : 1.0f, normal, HALF_WIDTH};
            }
        }
        std::vector<PlumoGroomingTool::VerletNode> initial;
        std::vector<PlumoGroomingTool::MeshBufferData> vertices;
        for (const auto& node : rest) {
            initial.push_back(PlumoGroomingTool::VerletNode::atRest(node.position));
            for (float column : {0.0f, 1.0f}) {
                PlumoGroomingTool::MeshBufferData vertex;
                vertex.vertices = node.position + glm::vec3(0, 0, HALF_WIDTH * (2 * column - 1));
                vertex.colors = {0.5f, 0.25f, 0, 1};
                vertex.uv1 = {column * 0.5f, 0.25f};
                vertices.push_back(vertex);
            }
        }
        simulation->verletRestPositionsBuffer.setData(rest);
        simulation->verletNodesBuffer.setData(initial);
        furMesh.setData(vertices);
    }

    /// `count` steps of the layer with the renderer's current wind.
    void step(int count, int layerNodeStart = 0) {
        for (int i = 0; i < count; ++i) {
            PlumoGroomingTool::VerletSimulation::setupWind(*simulation->compute, simulation->getKernel(),
                                                           *furSettings);
            simulation->update(strands, strandPoints, layerNodeStart, camera, settings.get(), normalPercent);
        }
    }

    std::vector<PlumoGroomingTool::VerletNode> nodes() const {
        return simulation->verletNodesBuffer.getData<PlumoGroomingTool::VerletNode>();
    }
    std::vector<PlumoGroomingTool::MeshBufferData> vertices() const {
        return furMesh.getData<PlumoGroomingTool::MeshBufferData>();
    }
    /// Node `i` of strand `s`.
    const PlumoGroomingTool::VerletNode& node(const std::vector<PlumoGroomingTool::VerletNode>& all, int s,
                                              int i) const {
        return all[static_cast<std::size_t>(s * strandPoints + i)];
    }

    std::shared_ptr<PlumoGroomingTool::VerletSimulationSettings> settings =
        std::make_shared<PlumoGroomingTool::VerletSimulationSettings>();
    std::shared_ptr<PlumoGroomingTool::FurRendererSettings> furSettings =
        std::make_shared<PlumoGroomingTool::FurRendererSettings>();
    std::shared_ptr<engine::ComputeShader> furSetup =
        engine::ComputeShader::create(engine::ComputeProgram::of<FurMeshKernelStandIn>(
            std::string(PlumoGroomingTool::ShaderID::FUR_RENDERER_CS_NAME)));
    std::unique_ptr<PlumoGroomingTool::VerletSimulation> simulation;
    engine::ComputeBuffer furMesh;
    std::vector<PlumoGroomingTool::VerletRestPosition> rest;
    glm::vec3 camera{0.0f, 0.05f, -1.0f};
    float normalPercent = 1.0f;
    int strands = 0;
    int strandPoints = 0;
};

} // namespace plumo::test
