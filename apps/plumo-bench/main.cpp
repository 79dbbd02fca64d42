// plumo-bench: the whole per-frame fur pipeline (bake, clumps, strands, simulation with colliders and the
// source-mesh distance field, culling and level of detail) on a reproducible furry sphere, timed per fur size
// and compared with a memory-bandwidth bound measured in the same run.
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/FurMaterials.h"
#include "ShopSceneBench.h"
#include "content/fur/FurryObject.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fmt/format.h>
#include <iostream>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCardVertices = 10; // the default card
constexpr int kCardTriangles = 8; // its two columns of four quads
constexpr int kWarmUpFrames = 3;  // first frames initialise the simulation nodes and choose a level
constexpr std::size_t kCopyBytes = std::size_t{256} << 20;

/// What one frame must at least move through memory for `vertices` fur vertices, in bytes: the strand
/// records read once; the fur vertices written by the strand kernel (88 bytes) and rewritten by the
/// simulation (position, normal, tangent: 40 bytes); per node (two vertices) the rest record written and read
/// (32 + 32) and the node read and written (64 + 64); per triangle the culling record read (20) and its
/// indices written (12), and every vertex position read once by the culling (12).
double frameBytes(double vertices) {
    const double strands = vertices / kCardVertices;
    const double nodes = vertices / 2.0;
    const double triangles = strands * kCardTriangles;
    return strands * 228.0 + vertices * (88.0 + 40.0 + 12.0) + nodes * (32.0 + 32.0 + 64.0 + 64.0) +
           triangles * (20.0 + 12.0);
}

/// Bytes per second a large memcpy moves (each copied byte read once and written once), best of a few runs.
double memcpyBandwidth() {
    std::vector<std::byte> source(kCopyBytes, std::byte{1});
    std::vector<std::byte> target(kCopyBytes);
    double best = 0.0;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        std::memcpy(target.data(), source.data(), kCopyBytes);
        const std::chrono::duration<double> seconds = Clock::now() - start;
        best = std::max(best, 2.0 * static_cast<double>(kCopyBytes) / seconds.count());
    }
    if (target[kCopyBytes / 2] != std::byte{1}) { // keeps the copy observable
        std::cerr << "memcpy check failed\n";
    }
    return best;
}

struct Result {
    int vertices = 0;
    double frameMs = 0.0;
    double verticesPerSecond = 0.0;
    double boundMs = 0.0;
    double bandwidthRatio = 0.0;
};

/// Median frame time of `frames` frames of a furry sphere with `vertices` fur vertices.
Result measure(int vertices, int frames, double bandwidth) {
    engine::ApplicationConfig config;
    config.headless = true;
    config.fixedFrameStep = 1.0f / 60.0f;
    engine::Application app(config);
    PlumoGroomingTool::registerComputeShaders();
    PlumoGroomingTool::registerFurMaterials();

    engine::GameObject& cameraObject = engine::GameObject::create("Main Camera");
    cameraObject.setTag("MainCamera");
    cameraObject.transform().setPosition({0.0f, 0.2f, -2.0f});
    cameraObject.transform().lookAt(glm::vec3(0.0f));
    cameraObject.addComponent<engine::Camera>();

    content::FurryObjectSettings settings;
    settings.strands = vertices / kCardVertices;
    settings.clumps = std::clamp(settings.strands / 100, 8, 500);
    settings.skinned = true;
    PlumoGroomingTool::FurRenderer& fur = content::createFurryObject(settings);

    PlumoGroomingTool::ColliderHelper::SphereColliders::value_type spheres;
    for (const glm::vec4 sphere :
         {glm::vec4(0.55f, 0.2f, -0.1f, 0.15f), glm::vec4(-0.5f, -0.3f, 0.2f, 0.2f)}) {
        engine::GameObject& object = engine::GameObject::create("collider");
        object.transform().setPosition(glm::vec3(sphere));
        auto& collider = object.addComponent<engine::SphereCollider>();
        collider.setRadius(sphere.w);
        spheres.emplace_back(&collider);
    }
    fur.sphereColliders = std::move(spheres);
    fur.capsuleColliders.emplace();
    PlumoGroomingTool::FurRendererSettings& furSettings = *fur.furRendererSettings;
    furSettings.verletSimulationSettings->collideWithSourceMesh = true;
    furSettings.isFrustumCullingEnabled = true;
    furSettings.enableLod = true;
    fur.gameObject().setActive(true);

    app.runFrames(kWarmUpFrames);
    std::vector<double> times;
    for (int frame = 0; frame < frames; ++frame) {
        const auto start = Clock::now();
        app.runFrame();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    Result result;
    result.vertices = fur.getVerticesCount();
    result.frameMs = times[times.size() / 2];
    result.verticesPerSecond = result.vertices / (result.frameMs / 1000.0);
    result.boundMs = frameBytes(result.vertices) / bandwidth * 1000.0;
    result.bandwidthRatio = result.frameMs / result.boundMs;
    return result;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Times the per-frame fur pipeline on a furry sphere for several fur sizes."};
    bool json = false;
    int frames = 10;
    std::vector<int> sizes{10000, 100000, 1000000};
    cli.add_flag("--json", json, "Print a JSON array instead of a table");
    cli.add_option("--frames", frames, "Measured frames per size (the median is reported)")
        ->check(CLI::Range(1, 1000));
    cli.add_option("--vertices", sizes, "Fur vertex counts to measure")->check(CLI::Range(10, 10000000));
    std::string scene;
    std::string screenshot;
    cli.add_option("--scene", scene, "Time a game scene instead: \"shop\"")->check(CLI::IsMember({"shop"}));
    cli.add_option("--screenshot", screenshot, "With --scene: save the last frame as this PNG file");
    CLI11_PARSE(cli, argc, argv);
    if (scene == "shop") {
        return runShopSceneBench(frames, json, screenshot, std::cout);
    }

    engine::Log::setStderrLevel(engine::LogLevel::Warning);
    const double bandwidth = memcpyBandwidth();
    std::vector<Result> results;
    for (const int vertices : sizes) {
        results.push_back(measure(vertices, frames, bandwidth));
    }

    if (json) {
        nlohmann::json out = nlohmann::json::array();
        for (const Result& r : results) {
            out.push_back({{"vertices", r.vertices},
                           {"frame_ms", r.frameMs},
                           {"vertices_per_second", r.verticesPerSecond},
                           {"bandwidth_ratio", r.bandwidthRatio}});
        }
        std::cout << out.dump(2) << "\n";
        return 0;
    }
    std::cout << fmt::format(
        "memcpy bandwidth {:.1f} GB/s (bytes read + written); median of {} frames; bound = "
        "the frame's least memory traffic at that bandwidth; ratio = frame / bound\n",
        bandwidth / 1e9, frames);
    std::cout << fmt::format("{:>10} {:>10} {:>14} {:>10} {:>8}\n", "vertices", "frame ms", "vertices/s",
                             "bound ms", "ratio");
    for (const Result& r : results) {
        std::cout << fmt::format("{:>10} {:>10.2f} {:>14.3e} {:>10.2f} {:>8.2f}\n", r.vertices, r.frameMs,
                                 r.verticesPerSecond, r.boundMs, r.bandwidthRatio);
    }
    return 0;
}
