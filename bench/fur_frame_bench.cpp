// The fur frame's kernels one at a time on the benchmark's furry sphere, in the state a steady-state frame
// leaves them (simulation running, strands unchanged), by ranges and one invocation at a time; the culling
// per card (the frame's path) and per triangle (the reference).
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/FurMaterials.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/CullAndSortController.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "content/fur/FurryObject.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/render/Camera.h"

#include <benchmark/benchmark.h>

namespace {

// Times the strand kernel and the frustum culling by dispatching each directly, outside the frame
// loop. Both benchmarks share one lazily built world, whose construction and warm-up happen before
// the timed loops start. Because that world outlives each run, a benchmark sets its switches
// before timing and puts them back afterwards, so the next run starts from the same state.
constexpr int kVertices = 200000;

/// A headless world with the benchmark's furry sphere after its warm-up frames.
struct FurryWorld {
    FurryWorld() : app(config()) {
        engine::Log::setStderrLevel(engine::LogLevel::Warning);
        PlumoGroomingTool::registerComputeShaders();
        PlumoGroomingTool::registerFurMaterials();
        engine::GameObject& camera = engine::GameObject::create("Main Camera");
        camera.setTag("MainCamera");
        camera.transform().setPosition({0.0f, 0.2f, -2.0f});
        camera.transform().lookAt(glm::vec3(0.0f));
        camera.addComponent<engine::Camera>();
        content::FurryObjectSettings settings;
        // Ten vertices per strand: 200000 / 10 gives 20000 strands, and 20000 / 100 gives 200
        // clumps.
        settings.strands = kVertices / 10;
        settings.clumps = settings.strands / 100;
        settings.skinned = true;
        fur = &content::createFurryObject(settings);
        fur->furRendererSettings->isFrustumCullingEnabled = true;
        fur->gameObject().setActive(true);
        // Twelve fixed steps of 1/60 s advance the simulation by 0.2 s of game time.
        app.runFrames(12);
    }
    static engine::ApplicationConfig config() {
        engine::ApplicationConfig c;
        c.headless = true;
        c.fixedFrameStep = 1.0f / 60.0f;
        return c;
    }
    // Initialised before the constructor body runs, which creates its objects inside this
    // application.
    engine::Application app;
    PlumoGroomingTool::FurRenderer* fur = nullptr;
};

// The function-local static is built on the first call and reused by every later run.
FurryWorld& world() {
    static FurryWorld instance;
    return instance;
}

void strandKernel(benchmark::State& state) {
    engine::ComputeShader& shader = *world().fur->computeShader;
    shader.setRangeExecution(state.range(0) != 0);
    // Must be enabled before the dispatches, as it selects the steady-state path being measured.
    shader.enableKeyword(PlumoGroomingTool::ShaderID::KEEP_STRAND_ATTRIBUTES);
    const int vertices = world().fur->getVerticesCount();
    for (auto _ : state) {
        shader.dispatch(world().fur->updateFurMeshKernel, PlumoGroomingTool::CSThread::toCsGroups(vertices),
                        1, 1);
    }
    shader.disableKeyword(PlumoGroomingTool::ShaderID::KEEP_STRAND_ATTRIBUTES);
    shader.setRangeExecution(true);
    state.SetItemsProcessed(state.iterations() * vertices);
}

void frustumCulling(benchmark::State& state) {
    PlumoGroomingTool::CullAndSortController& culling = *world().fur->cullAndSortController;
    culling.cullAndDistanceComputeShader->setRangeExecution(state.range(0) != 0);
    culling.setCardCulling(state.range(1) != 0);
    for (auto _ : state) {
        culling.dispatchFrustumAndLodOnlyKernel();
    }
    // Restores ranges and cards, whichever of the four combinations ran.
    culling.cullAndDistanceComputeShader->setRangeExecution(true);
    culling.setCardCulling(true);
    // Counts triangles in card mode too, so the item rates of both modes compare directly.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(culling.triangles.count()));
}

} // namespace

// Argument 0 runs one invocation at a time, 1 runs by ranges.
BENCHMARK(strandKernel)->ArgName("ranges")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(frustumCulling)
    ->ArgNames({"ranges", "cards"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
