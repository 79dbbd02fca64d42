// plumo-bench: the whole per-frame fur pipeline (bake, clumps, strands, simulation with colliders and the
// source-mesh distance field, culling and level of detail) on a reproducible furry sphere, timed per
// scenario, thread count and fur size, per stage, and compared with a memory-bandwidth bound measured in the
// same run on the same threads. `--sort` times the culling path's sort instead.
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/CullingTriangle.h"
#include "PlumoGroomingTool/Shader/FurMaterials.h"
#include "PlumoGroomingTool/runtime/TriangleDistanceSorter.h"
#include "ShopSceneBench.h"
#include "apps/CommandLine.h"
#include "content/fur/FurryObject.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/gpu/ComputeDevice.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/gl/RenderSystem.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fmt/format.h>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCardVertices = 10; // the default card
constexpr int kCardTriangles = 8; // its two columns of four quads
// The simulation initialises its nodes during its first ten frames, and the first frame chooses the level
// of detail; timing starts after them.
constexpr int kWarmUpFrames = 12;
constexpr std::size_t kCopyBytes = std::size_t{256} << 20;
constexpr int kSortRuns = 5;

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

/// Bytes per second a large memcpy split over `threads` threads moves (each copied byte read once and
/// written once), best of a few runs.
double memcpyBandwidth(int threads) {
    std::vector<std::byte> source(kCopyBytes, std::byte{1});
    std::vector<std::byte> target(kCopyBytes);
    const auto parts = static_cast<std::size_t>(threads);
    double best = 0.0;
    for (int run = 0; run < 5; ++run) {
        const auto start = Clock::now();
        tbb::parallel_for(std::size_t{0}, parts, [&](std::size_t part) {
            const std::size_t first = part * kCopyBytes / parts;
            const std::size_t last = (part + 1) * kCopyBytes / parts;
            std::memcpy(target.data() + first, source.data() + first, last - first);
        });
        const std::chrono::duration<double> seconds = Clock::now() - start;
        best = std::max(best, 2.0 * static_cast<double>(kCopyBytes) / seconds.count());
    }
    if (target[kCopyBytes / 2] != std::byte{1}) { // keeps the copy observable
        std::cerr << "memcpy check failed\n";
    }
    return best;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

/// The stages of a fur frame, in pipeline order, and where their times are kept.
const std::vector<std::pair<std::string, double PlumoGroomingTool::FurStageTimes::*>> kStages{
    {"bake", &PlumoGroomingTool::FurStageTimes::bake},
    {"distance_field", &PlumoGroomingTool::FurStageTimes::distanceField},
    {"clumps", &PlumoGroomingTool::FurStageTimes::clumps},
    {"strands", &PlumoGroomingTool::FurStageTimes::strands},
    {"verlet", &PlumoGroomingTool::FurStageTimes::verlet},
    {"culling", &PlumoGroomingTool::FurStageTimes::culling},
    {"sort", &PlumoGroomingTool::FurStageTimes::sort},
    {"readback", &PlumoGroomingTool::FurStageTimes::readback},
};

/// A way of simulating the furry sphere: every strand, or every `guideStride`-th strand with the others
/// following it (the simulation level of detail of the game's far views).
struct Scenario {
    std::string name;
    std::uint32_t guideStride = 1;
};

const std::vector<Scenario> kScenarios{{"strands", 1}, {"guides", 8}};

struct Result {
    std::string scenario;
    int threads = 0;
    int vertices = 0;
    double frameMs = 0.0;
    double boundMs = 0.0;
    double bandwidthRatio = 0.0;
    double verticesPerSecondPerCore = 0.0;
    double strandVerticesPerSecondPerCore = 0.0;
    double nodeIterationsPerSecondPerCore = 0.0;
    std::vector<std::pair<std::string, double>> stages; // median ms per stage
};

/// Median frame and stage times of `frames` steady-state frames of a furry sphere with `vertices` fur
/// vertices, set up by `scenario`, on `threads` threads whose memcpy moves `bandwidth` bytes per second;
/// frustum culling and level of detail, with `alphaSorting` also the far-to-near sort.
Result measure(const Scenario& scenario, int vertices, int frames, int threads, double bandwidth,
               bool alphaSorting) {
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

    fur.sphereColliders = content::createBenchmarkColliders();
    fur.capsuleColliders.emplace();
    PlumoGroomingTool::FurRendererSettings& furSettings = *fur.furRendererSettings;
    PlumoGroomingTool::VerletSimulationSettings& simulation = *furSettings.verletSimulationSettings;
    simulation.collideWithSourceMesh = true;
    simulation.guideStride = scenario.guideStride;
    furSettings.isFrustumCullingEnabled = true;
    furSettings.enableLod = true;
    furSettings.isAlphaSortingEnabled = alphaSorting;
    fur.gameObject().setActive(true);

    app.runFrames(kWarmUpFrames);
    std::vector<double> times;
    std::vector<std::vector<double>> stageTimes(kStages.size());
    for (int frame = 0; frame < frames; ++frame) {
        const auto start = Clock::now();
        app.runFrame();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        for (std::size_t s = 0; s < kStages.size(); ++s) {
            stageTimes[s].push_back(fur.lastStageTimes.*kStages[s].second);
        }
    }
    Result result;
    result.scenario = scenario.name;
    result.threads = threads;
    result.vertices = fur.getVerticesCount();
    result.frameMs = median(times);
    for (std::size_t s = 0; s < kStages.size(); ++s) {
        result.stages.emplace_back(kStages[s].first, median(stageTimes[s]));
    }
    const auto stageMs = [&](std::string_view name) {
        return std::find_if(result.stages.begin(), result.stages.end(),
                            [&](const auto& stage) { return stage.first == name; })
            ->second;
    };
    // Per second of one core: the count over the stage's time on `threads` threads.
    const auto perSecondPerCore = [&](double count, double ms) {
        return ms > 0.0 ? count / (ms / 1000.0) / threads : 0.0;
    };
    result.boundMs = frameBytes(result.vertices) / bandwidth * 1000.0;
    result.bandwidthRatio = result.frameMs / result.boundMs;
    result.verticesPerSecondPerCore = perSecondPerCore(result.vertices, result.frameMs);
    result.strandVerticesPerSecondPerCore = perSecondPerCore(result.vertices, stageMs("strands"));
    const double nodeIterations =
        result.vertices / 2.0 / scenario.guideStride * simulation.constraintIterations; // simulated nodes
    result.nodeIterationsPerSecondPerCore = perSecondPerCore(nodeIterations, stageMs("verlet"));
    return result;
}

/// Times of the culling sort path and of the standard sorts on the same keys.
struct SortResult {
    int threads = 0;
    int keys = 0;
    double sortMs = 0.0;
    double stdSortMs = 0.0;
    double parallelSortMs = 0.0;
};

/// Median times of `kSortRuns` sorts of `count` keys of triangles at random distances (a third culled).
/// Returns nothing, with a message, when the sort path's order differs from `std::sort`'s.
std::optional<SortResult> measureSort(int count, int threads) {
    std::mt19937 random(static_cast<std::uint32_t>(count));
    std::uniform_real_distribution<float> distance(0.5f, 5.0f);
    std::vector<PlumoGroomingTool::CullingTriangle> triangles(static_cast<std::size_t>(count));
    for (auto& triangle : triangles) {
        triangle.distance = random() % 3 == 0 ? -1.0f : distance(random);
    }
    // The bitonic sort's order: far to near, equal distances by key.
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
        const float da = triangles[a].distance;
        const float db = triangles[b].distance;
        return da > db || (da == db && a < b);
    };
    std::vector<std::uint32_t> unsorted(triangles.size());
    for (std::size_t k = 0; k < unsorted.size(); ++k) {
        unsorted[k] = static_cast<std::uint32_t>(k);
    }
    std::shuffle(unsorted.begin(), unsorted.end(), random); // last frame's order is not this frame's
    const auto time = [&](const std::function<void(std::vector<std::uint32_t>&)>& sort,
                          std::vector<std::uint32_t>& keys) {
        std::vector<double> ms;
        for (int run = 0; run < kSortRuns; ++run) {
            keys = unsorted;
            const auto start = Clock::now();
            sort(keys);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        return median(ms);
    };
    PlumoGroomingTool::TriangleDistanceSorter sorter;
    std::vector<std::uint32_t> sorted;
    std::vector<std::uint32_t> expected;
    SortResult result{threads, count};
    result.sortMs = time([&](std::vector<std::uint32_t>& keys) { sorter.sort(keys, triangles); }, sorted);
    result.stdSortMs = time(
        [&](std::vector<std::uint32_t>& keys) { std::sort(keys.begin(), keys.end(), before); }, expected);
    std::vector<std::uint32_t> parallel;
    result.parallelSortMs = time(
        [&](std::vector<std::uint32_t>& keys) {
            engine::ComputeDevice::run([&] { tbb::parallel_sort(keys.begin(), keys.end(), before); });
        },
        parallel);
    if (sorted != expected || parallel != expected) {
        std::cerr << fmt::format("error: the sorts of {} keys disagree\n", count);
        return std::nullopt;
    }
    return result;
}

int runSorts(const std::vector<int>& threadCounts, bool json) {
    std::vector<SortResult> results;
    for (const int threads : threadCounts) {
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                        static_cast<std::size_t>(threads));
        engine::ComputeDevice::setThreadBudget(threads);
        for (const int count : {1 << 16, 1 << 20}) {
            const auto result = measureSort(count, threads);
            if (!result) {
                return 1;
            }
            results.push_back(*result);
        }
    }
    if (json) {
        nlohmann::json out = nlohmann::json::array();
        for (const SortResult& r : results) {
            out.push_back({{"threads", r.threads},
                           {"keys", r.keys},
                           {"sort_ms", r.sortMs},
                           {"std_sort_ms", r.stdSortMs},
                           {"parallel_sort_ms", r.parallelSortMs},
                           {"sort_ratio_to_parallel_sort", r.sortMs / r.parallelSortMs}});
        }
        std::cout << out.dump(2) << "\n";
        return 0;
    }
    std::cout << fmt::format("median of {} sorts of the same keys; ratio = sort path / tbb::parallel_sort\n",
                             kSortRuns);
    std::cout << fmt::format("{:>7} {:>9} {:>9} {:>12} {:>17} {:>28}\n", "threads", "keys", "sort ms",
                             "std::sort ms", "parallel_sort ms", "sort_ratio_to_parallel_sort");
    for (const SortResult& r : results) {
        std::cout << fmt::format("{:>7} {:>9} {:>9.2f} {:>12.2f} {:>17.2f} {:>28.2f}\n", r.threads, r.keys,
                                 r.sortMs, r.stdSortMs, r.parallelSortMs, r.sortMs / r.parallelSortMs);
    }
    return 0;
}

void printFrames(const std::vector<Result>& results, const std::vector<std::pair<int, double>>& bandwidths,
                 int frames, bool json) {
    if (json) {
        nlohmann::json out = nlohmann::json::array();
        for (const Result& r : results) {
            nlohmann::json stages = nlohmann::json::object();
            for (const auto& [name, ms] : r.stages) {
                stages[name] = ms;
            }
            out.push_back({{"scenario", r.scenario},
                           {"threads", r.threads},
                           {"vertices", r.vertices},
                           {"frame_ms", r.frameMs},
                           {"bandwidth_bound_ms", r.boundMs},
                           {"bandwidth_ratio", r.bandwidthRatio},
                           {"vertices_per_second_per_core", r.verticesPerSecondPerCore},
                           {"strand_kernel_vertices_per_second_per_core", r.strandVerticesPerSecondPerCore},
                           {"verlet_node_iterations_per_second_per_core", r.nodeIterationsPerSecondPerCore},
                           {"stages", stages}});
        }
        std::cout << out.dump(2) << "\n";
        return;
    }
    for (const auto& [threads, bandwidth] : bandwidths) {
        std::cout << fmt::format("memcpy on {} thread(s): {:.1f} GB/s (bytes read + written)\n", threads,
                                 bandwidth / 1e9);
    }
    std::cout << fmt::format("median of {} steady-state frames; bound = the frame's least memory traffic at "
                             "that bandwidth; ratio = frame / bound; per core = per second / threads\n",
                             frames);
    std::string header =
        fmt::format("{:>8} {:>3} {:>8} {:>9} {:>8} {:>6} {:>9} {:>9} {:>9}", "scenario", "thr", "vertices",
                    "frame ms", "bound ms", "ratio", "vert/s/c", "strand/s/c", "nodeit/s/c");
    for (const auto& stage : kStages) {
        header += fmt::format(" {:>8}", stage.first.substr(0, 8));
    }
    std::cout << header << "\n";
    for (const Result& r : results) {
        std::string line = fmt::format(
            "{:>8} {:>3} {:>8} {:>9.2f} {:>8.2f} {:>6.2f} {:>9.2e} {:>9.2e} {:>9.2e}", r.scenario, r.threads,
            r.vertices, r.frameMs, r.boundMs, r.bandwidthRatio, r.verticesPerSecondPerCore,
            r.strandVerticesPerSecondPerCore, r.nodeIterationsPerSecondPerCore);
        for (const auto& stage : r.stages) {
            line += fmt::format(" {:>8.2f}", stage.second);
        }
        std::cout << line << "\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    const int hardwareThreads = std::max(tbb::info::default_concurrency(), 1);
    CLI::App cli{
        "Times the per-frame fur pipeline on a furry sphere per scenario, thread count and fur size."};
    bool json = false;
    bool sort = false;
    bool alphaSorting = false;
    int frames = 10;
    std::vector<int> sizes{10000, 100000, 1000000};
    std::vector<int> threadCounts{1, 2, hardwareThreads};
    std::vector<std::string> scenarioNames;
    for (const Scenario& scenario : kScenarios) {
        scenarioNames.push_back(scenario.name);
    }
    const std::vector<std::string> allScenarios = scenarioNames;
    cli.add_flag("--json", json, "Print a JSON array instead of a table");
    cli.add_flag("--sort", sort, "Time the culling sort path on 2^16 and 2^20 keys instead of frames");
    cli.add_flag("--alpha-sorting", alphaSorting,
                 "Sort the visible triangles far to near every frame (the sort and readback stages)");
    cli.add_option("--frames", frames, "Measured frames per size (the median is reported)")
        ->check(CLI::Range(1, 1000));
    cli.add_option("--vertices", sizes, "Fur vertex counts to measure")->check(CLI::Range(10, 10000000));
    cli.add_option("--threads", threadCounts, "Thread counts to measure on (default 1, 2 and all)")
        ->check(CLI::Range(1, hardwareThreads));
    cli.add_option("--scenario", scenarioNames, "Scenarios to measure (default all)")
        ->check(CLI::IsMember(allScenarios));
    std::string scene;
    std::string screenshot;
    cli.add_option("--scene", scene, "Time a game scene instead: \"shop\"")->check(CLI::IsMember({"shop"}));
    cli.add_option("--screenshot", screenshot, "With --scene: save the last frame as this PNG file");
    int samples = engine::RenderSystemConfig{}.samples;
    cli.add_option("--samples", samples,
                   "With --scene: samples per pixel of the frame (1 = no multisampling)")
        ->check(CLI::Range(1, 16));
    plumo::apps::addVersionFlag(cli, "plumo-bench");
    if (const auto status = plumo::apps::parseCommandLine(cli, argc, argv)) {
        return *status;
    }
    std::sort(threadCounts.begin(), threadCounts.end());
    threadCounts.erase(std::unique(threadCounts.begin(), threadCounts.end()), threadCounts.end());
    if (scene == "shop") {
        return runShopSceneBench(frames, json, screenshot, samples, std::cout);
    }

    engine::Log::setStderrLevel(engine::LogLevel::Warning);
    if (sort) {
        return runSorts(threadCounts, json);
    }
    std::vector<Result> results;
    std::vector<std::pair<int, double>> bandwidths;
    for (const int threads : threadCounts) {
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                        static_cast<std::size_t>(threads));
        engine::ComputeDevice::setThreadBudget(threads);
        const double bandwidth = memcpyBandwidth(threads);
        bandwidths.emplace_back(threads, bandwidth);
        for (const Scenario& scenario : kScenarios) {
            if (std::find(scenarioNames.begin(), scenarioNames.end(), scenario.name) == scenarioNames.end()) {
                continue;
            }
            for (const int vertices : sizes) {
                results.push_back(measure(scenario, vertices, frames, threads, bandwidth, alphaSorting));
            }
        }
    }
    printFrames(results, bandwidths, frames, json);
    return 0;
}
