// Milliseconds of the source-mesh distance field per frame: a full build (what every frame paid while the
// field was rebuilt unconditionally) and the steady state of a rigidly moving mesh that did not deform. The
// mesh is the furry sphere of plumo-bench (24 rings, 48 segments) with the default grid (41 cells a side).
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/SDFColliderCommon.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/math/MathUtils.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Resources.h"

#include <benchmark/benchmark.h>

using namespace PlumoGroomingTool;

namespace {

/// Argument: 1 rebuilds every frame, 0 keeps the field and hands over the motion.
void distanceField(benchmark::State& state) {
    engine::ApplicationConfig config;
    config.headless = true;
    engine::Application app(config);
    registerComputeShaders();
    engine::GameObject& ball = engine::GameObject::create("ball");
    ball.addComponent<engine::MeshFilter>().setSharedMesh(engine::MeshPrimitives::sphere(0.5f, 48, 24));
    ball.addComponent<engine::MeshRenderer>();
    auto baker = std::make_shared<MeshBaker>(
        ball, engine::Resources::load<engine::ComputeShader>(ShaderID::MESH_BAKER_CS_NAME)->instantiate(),
        true);
    SDFColliderCommon field(ball.getComponent<engine::Renderer>(), baker,
                            std::make_shared<VerletSimulationSettings>());
    const bool rebuild = state.range(0) != 0;
    float angle = 0.0f;
    for (auto _ : state) {
        ball.transform().setRotation(engine::quatFromEuler(0.0f, angle += 1.0f, 0.0f));
        if (rebuild) {
            field.createSDF(ball.transform(), nullptr, 0);
        } else {
            field.updateSDF(ball.transform(), nullptr, 0);
        }
    }
    baker->dispose();
}

} // namespace

BENCHMARK(distanceField)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
