#pragma once

#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/FurMaterials.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "PlumoGroomingTool/runtime/MeshBufferData.h"
#include "engine/core/GameObject.h"
#include "engine/gpu/ComputeKernel.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/KernelBindings.h"
#include "engine/gpu/ShaderProperty.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"
#include "support/TestWorld.h"

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace plumo::test {

/// What one dispatch of a probe kernel saw: its values at bind and the thread groups that ran.
struct ProbeDispatch {
    std::string kernel;
    int start = 0;
    int count = 0;
    int strandPoints = 0;
    float objectGlobalScale = 0.0f;
    float extraScale = 0.0f;
    bool verletEnabled = false;
    bool initVerlet = false;
    bool hasClumps = false;
    int groups = 0;
};

/// Every probe dispatch since the last `clear()`, in order.
inline std::deque<ProbeDispatch>& probeDispatches() {
    static std::deque<ProbeDispatch> dispatches;
    return dispatches;
}

/// A kernel named `Name` that records its dispatches instead of computing anything.
template <const char* Name>
class ProbeKernel : public engine::ComputeKernel {
public:
    ProbeKernel() : ComputeKernel(Name, {256, 1, 1}) {}
    void bind(engine::KernelBindings& bindings) override {
        using engine::ShaderProperty;
        ProbeDispatch& record = probeDispatches().emplace_back();
        record.kernel = Name;
        record.start = bindings.getInt(ShaderProperty::id("layerVertexStartIndex"));
        record.count = bindings.getInt(ShaderProperty::id("layerVerticesCount"));
        record.strandPoints = bindings.getInt(ShaderProperty::id("strandPointsCount"));
        record.objectGlobalScale = bindings.getFloat(ShaderProperty::id("objectGlobalScale"));
        record.extraScale = bindings.getFloat(ShaderProperty::id("extraScale"));
        record.verletEnabled = bindings.isKeywordEnabled("VERLET_ENABLED");
        record.initVerlet = bindings.isKeywordEnabled("INIT_VERLET");
        record.hasClumps = bindings.isKeywordEnabled("HAS_CLUMPS");
        record_ = &record;
    }
    void execute(const engine::KernelThread& thread) const override {
        if (thread.groupIndex == 0) {
            std::atomic_ref<int>(record_->groups).fetch_add(1);
        }
    }

private:
    ProbeDispatch* record_ = nullptr;
};

inline constexpr char kFurMeshKernel[] = "UpdateFurMeshKernel";
inline constexpr char kClumpsKernel[] = "UpdateClumpsPositionKernel";
inline constexpr char kStepKernel[] = "StepAndSolve";

/// A world with the fur library's compute shaders and materials, a camera and helpers to build furry
/// objects.
class FurRendererScene : public TestWorld {
protected:
    FurRendererScene() {
        PlumoGroomingTool::registerComputeShaders();
        PlumoGroomingTool::registerFurMaterials();
        probeDispatches().clear();
    }

    /// Replaces the fur and simulation compute shaders by probes that only record their dispatches.
    static void useProbeKernels() {
        engine::Resources::add<engine::ComputeShader>(
            "ProceduralFurSetup",
            engine::ComputeShader::create(
                engine::ComputeProgram::of<ProbeKernel<kFurMeshKernel>, ProbeKernel<kClumpsKernel>>(
                    "ProceduralFurSetup")));
        useProbeSimulation();
    }
    /// Replaces the simulation's compute shader by a probe: the fur keeps its rest shape.
    static void useProbeSimulation() {
        engine::Resources::add<engine::ComputeShader>(
            "VerletSimulation",
            engine::ComputeShader::create(
                engine::ComputeProgram::of<ProbeKernel<kStepKernel>>("VerletSimulation")));
    }

    /// The probe dispatches of `kernel`, in order.
    static std::vector<ProbeDispatch> dispatchesOf(const std::string& kernel) {
        std::vector<ProbeDispatch> found;
        for (const ProbeDispatch& dispatch : probeDispatches()) {
            if (dispatch.kernel == kernel) {
                found.push_back(dispatch);
            }
        }
        return found;
    }

    /// A main camera at `position` looking at `target`.
    static engine::Camera& addCamera(const glm::vec3& position = {0.0f, 0.0f, -3.0f},
                                     const glm::vec3& target = glm::vec3(0.0f)) {
        engine::GameObject& object = engine::GameObject::create("Main Camera");
        object.setTag("MainCamera");
        object.transform().setPosition(position);
        object.transform().lookAt(target);
        return object.addComponent<engine::Camera>();
    }

    /// A unit square in the xy plane with its normal along −z (toward the default camera): vertices
    /// (−½, −½), (−½, ½), (½, ½), (½, −½), texture coordinates the same plus ½.
    static std::shared_ptr<engine::Mesh> quad() {
        auto mesh = std::make_shared<engine::Mesh>("quad");
        mesh->setVertices(
            {{-0.5f, -0.5f, 0.0f}, {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.0f}, {0.5f, -0.5f, 0.0f}});
        mesh->setNormals(std::vector<glm::vec3>(4, {0.0f, 0.0f, -1.0f}));
        mesh->setTangents(std::vector<glm::vec4>(4, {1.0f, 0.0f, 0.0f, 1.0f}));
        mesh->setUVs(0, {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}});
        mesh->setTriangles(std::vector<int>{0, 1, 2, 0, 2, 3});
        return mesh;
    }

    /// An object drawing `mesh`, not yet furry.
    static engine::GameObject& addSource(std::shared_ptr<engine::Mesh> mesh) {
        engine::GameObject& object = engine::GameObject::create("furry");
        object.addComponent<engine::MeshFilter>().setSharedMesh(std::move(mesh));
        object.addComponent<engine::MeshRenderer>();
        return object;
    }

    /// A strand rooted at the centre of triangle (0, 1, 2) of `quad()`.
    static PlumoGroomingTool::HairStrand strand() {
        PlumoGroomingTool::HairStrand strand;
        strand.triangles = {0.0f, 1.0f, 2.0f};
        strand.barycentricCoordinates = glm::vec3(1.0f / 3.0f);
        return strand;
    }

    /// A fur asset with one layer per entry of `strandsPerLayer`, each of that many copies of `strand()`.
    static std::shared_ptr<PlumoGroomingTool::FurContainer> fur(const std::vector<int>& strandsPerLayer) {
        auto container = std::make_shared<PlumoGroomingTool::FurContainer>();
        for (int strands : strandsPerLayer) {
            auto layer = std::make_shared<PlumoGroomingTool::HairStrandLayer>();
            layer->layerHairStrands =
                std::vector<PlumoGroomingTool::HairStrand>(static_cast<std::size_t>(strands), strand());
            container->layerStrandsList.push_back(layer);
        }
        return container;
    }

    /// Makes `object` furry with `container` (the component becomes active at once).
    static PlumoGroomingTool::FurRenderer&
    addFur(engine::GameObject& object, std::shared_ptr<PlumoGroomingTool::FurContainer> container) {
        object.setActive(false);
        auto& renderer = object.addComponent<PlumoGroomingTool::FurRenderer>();
        renderer.furContainer = std::move(container);
        object.setActive(true);
        return renderer;
    }

    /// The fur mesh's vertices as the kernels last wrote them.
    static std::vector<PlumoGroomingTool::MeshBufferData> furVertices(PlumoGroomingTool::FurRenderer& fur) {
        return fur.renderersController.hairMeshBuffer.getData<PlumoGroomingTool::MeshBufferData>();
    }
};

} // namespace plumo::test
