// One curve-hair frame ("AllInOneKernel": place the points on the skinned sphere, step and collide them,
// write the strips) at 10^4 and 10^5 strands of 32 points on each device, beside one card-fur frame of as
// many nodes as the small hair has points, each with its ratio to a memcpy bandwidth bound measured in the
// same run. Pin the process (taskset) when comparing: "per core" divides by the cores the device may run on.
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/FurMaterials.h"
#include "PlumoGroomingTool/hair/HairContainer.h"
#include "PlumoGroomingTool/hair/HairRenderer.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "content/fur/FurryObject.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/gpu/ComputeDevices.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/gl/HeadlessSurface.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <epoxy/gl.h>
#include <memory>
#include <random>
#include <tbb/info.h>
#include <vector>

namespace {

constexpr int kPointsPerStrand = 32;
constexpr std::size_t kCopyBytes = std::size_t{256} << 20;

/// Bytes per second a large memcpy moves (each byte read once and written once), best of a few runs.
double memcpyBandwidth() {
    static const double bandwidth = [] {
        std::vector<std::byte> source(kCopyBytes, std::byte{1});
        std::vector<std::byte> target(kCopyBytes);
        double best = 0.0;
        for (int run = 0; run < 5; ++run) {
            const auto start = std::chrono::steady_clock::now();
            std::memcpy(target.data(), source.data(), kCopyBytes);
            const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
            best = std::max(best, 2.0 * static_cast<double>(kCopyBytes) / seconds.count());
        }
        benchmark::DoNotOptimize(target[kCopyBytes / 2]);
        return best;
    }();
    return bandwidth;
}

/// The least a hair frame moves through memory per point: its 48-byte record read, its 64-byte node read
/// and written, and two 88-byte strip vertices written.
constexpr double kHairBytesPerPoint = 48.0 + 2 * 64.0 + 2 * 88.0;

/// As plumo-bench counts a card-fur frame, per node (a card row of two vertices) of default 10-vertex cards:
/// the strand record (228 bytes per 5 nodes), the two vertices written by the strand kernel and rewritten
/// by the simulation (2 × (88 + 40)) and read by the culling (2 × 12), the rest record written and read and
/// the node read and written (32 + 32 + 64 + 64), and the culling's 8 triangles per card (8 × 32 per 5
/// nodes).
constexpr double kFurBytesPerNode = 228.0 / 5 + 2 * (88.0 + 40.0 + 12.0) + 192.0 + 8 * 32.0 / 5;

engine::Camera& addCamera() {
    engine::GameObject& eye = engine::GameObject::create("Main Camera");
    eye.setTag("MainCamera");
    eye.transform().setPosition({0.0f, 0.2f, -2.0f});
    eye.transform().lookAt(glm::vec3(0.0f));
    return eye.addComponent<engine::Camera>();
}

/// A skinned-hair asset of `strands` strands on random triangles of `mesh`, each standing out of its
/// triangle and leaning a little, 1 cm between points.
std::shared_ptr<PlumoGroomingTool::HairContainer> randomHair(const engine::Mesh& mesh, int strands) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const std::vector<int> triangles = mesh.triangles();
    auto container = std::make_shared<PlumoGroomingTool::HairContainer>();
    container->pointsPerStrand = kPointsPerStrand;
    container->objectScaleAtSkinning = 1.0f;
    container->hairStrandPoints.reserve(static_cast<std::size_t>(strands) * kPointsPerStrand);
    for (int s = 0; s < strands; ++s) {
        const auto t = static_cast<std::size_t>(random() % (triangles.size() / 3)) * 3;
        float a = unit(random);
        float b = unit(random);
        if (a + b > 1.0f) {
            a = 1.0f - a;
            b = 1.0f - b;
        }
        const glm::vec3 corners(triangles[t], triangles[t + 1], triangles[t + 2]);
        for (int i = 0; i < kPointsPerStrand; ++i) {
            container->hairStrandPoints.push_back(
                {{1.0f - a - b, a, b}, corners, {0.0f, 0.0f, 0.3f * unit(random)}, 0.01f * i, {a, b}});
        }
    }
    return container;
}

void sphereColliders(PlumoGroomingTool::HairRenderer& hair) {
    hair.sphereColliders = content::createBenchmarkColliders();
    hair.capsuleColliders.emplace();
}

/// Times `frame` once per iteration and reports, from the median frame, `name` (items per second per core),
/// the frame's memory bound at the memcpy bandwidth and the ratio of the frame to it.
template <class Frame>
void timeFrames(benchmark::State& state, double items, const char* name, double bytesPerItem, Frame&& frame) {
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    const double cores = tbb::info::default_concurrency();
    const double bound = items * bytesPerItem / memcpyBandwidth();
    state.counters["median_ms"] = median * 1000.0;
    state.counters[name] = items / median / cores;
    state.counters["cores"] = cores;
    state.counters["bound_ms"] = bound * 1000.0;
    state.counters["ratio_to_bound"] = median / bound;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(items));
}

/// One hair frame on `device`: the baked sphere, every strand stepped with gravity against two sphere
/// colliders, every strip written. The GL device runs in a headless context of its own, and each frame waits
/// for the GL work (glFinish), so the time is the work's, not the queueing's.
void hairFrame(benchmark::State& state, engine::ComputeDeviceChoice device) {
    const auto strands = static_cast<int>(state.range(0));
    engine::ApplicationConfig config;
    config.headless = true;
    engine::Application app(config);
    std::unique_ptr<engine::HeadlessSurface> context;
    if (device == engine::ComputeDeviceChoice::Gl) {
        std::string why;
        context = engine::HeadlessSurface::open({16, 16}, why);
        if (!context || epoxy_gl_version() < 43) {
            state.SkipWithError(("no OpenGL 4.3 context: " + why).c_str());
            return;
        }
    }
    engine::ComputeDevices::choose(device);
    PlumoGroomingTool::registerComputeShaders();
    PlumoGroomingTool::registerFurMaterials();
    addCamera();
    content::FurryObjectSettings sphere;
    sphere.skinned = true;
    sphere.strands = 1;
    PlumoGroomingTool::FurRenderer& fur = content::createFurryObject(sphere);
    fur.setEnabled(false); // only the sphere and its skin are wanted
    engine::GameObject& object = fur.gameObject();
    const engine::Mesh& mesh = *object.getComponent<engine::SkinnedMeshRenderer>()->sharedMesh();
    auto& hair = object.addComponent<PlumoGroomingTool::HairRenderer>();
    hair.hairContainer = randomHair(mesh, strands);
    sphereColliders(hair);
    object.setActive(true);
    app.runFrames(3); // the first frame initialises the nodes

    const double points = static_cast<double>(strands) * kPointsPerStrand;
    timeFrames(state, points, "points_per_s_per_core", kHairBytesPerPoint, [&] {
        hair.updateAndRenderHair();
        if (context) {
            glFinish();
        }
    });
    engine::Object::destroyImmediate(object);
    engine::ComputeDevices::clearChoice();
}

/// One card-fur frame (bake, strands, simulation with colliders and the source mesh's field, culling) of
/// `range(0)` nodes on the same skinned sphere, as plumo-bench times it.
void cardFurFrame(benchmark::State& state) {
    const auto nodes = static_cast<int>(state.range(0));
    engine::ApplicationConfig config;
    config.headless = true;
    engine::Application app(config);
    PlumoGroomingTool::registerComputeShaders();
    PlumoGroomingTool::registerFurMaterials();
    addCamera();
    content::FurryObjectSettings settings;
    settings.strands = nodes / 5;
    settings.skinned = true;
    PlumoGroomingTool::FurRenderer& fur = content::createFurryObject(settings);
    fur.capsuleColliders.emplace();
    fur.sphereColliders.emplace();
    fur.furRendererSettings->verletSimulationSettings->collideWithSourceMesh = true;
    fur.gameObject().setActive(true);
    app.runFrames(3);

    timeFrames(state, nodes, "nodes_per_s_per_core", kFurBytesPerNode, [&] { app.runFrame(); });
}

/// The memcpy bound itself, for the record.
void memcpyBound(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(memcpyBandwidth());
    }
    state.counters["GB_per_s"] = memcpyBandwidth() / 1e9;
}

} // namespace

BENCHMARK(memcpyBound)->Iterations(1);
BENCHMARK_CAPTURE(hairFrame, cpu, engine::ComputeDeviceChoice::Cpu)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(hairFrame, gl, engine::ComputeDeviceChoice::Gl)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(cardFurFrame)->Arg(320'000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
