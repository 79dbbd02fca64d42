// plumo-bench: the whole per-frame fur pipeline (bake, clumps, strands, simulation with colliders and the
// source-mesh distance field, culling and level of detail) on a reproducible furry sphere that breathes (a
// skinned, deforming source mesh, as the pets), timed per scenario, thread count and fur size, per stage, and
// compared with a memory-bandwidth bound measured in the same run on the same cores. `--sort` times the
// culling path's sort instead.
#include "BandwidthProbe.h"
#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/CullingTriangle.h"
#include "PlumoGroomingTool/Shader/FurMaterials.h"
#include "PlumoGroomingTool/runtime/TriangleDistanceSorter.h"
#include "ShopSceneBench.h"
#include "apps/CommandLine.h"
#include "content/fur/FurryObject.h"
#include "engine/core/Application.h"
#include "engine/core/FrameHooks.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/gpu/ComputeDevice.h"
#include "engine/gpu/ComputeDevices.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/gpu/KernelBindings.h"
#include "engine/gpu/ShaderProperty.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/gl/HeadlessSurface.h"
#include "engine/render/gl/RenderSystem.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fmt/format.h>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <random>
#include <sys/wait.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kCardVertices = 10; // the default card
constexpr int kCardTriangles = 8; // its two columns of four quads
// The simulation initialises its nodes during its first ten frames, and the first frame chooses the level
// of detail; timing starts after them.
constexpr int kWarmUpFrames = 12;
constexpr int kBandwidthRuns = 7;
constexpr float kBreathSeconds = 3.0f;
constexpr float kBreathAmplitude = 0.02f;
constexpr int kSortRuns = 5;

/// The earlier byte model, kept to print the earlier bound beside the measured one: the strand records read
/// once; the fur vertices written by the strand kernel (88 bytes) and rewritten by the simulation (40
/// bytes); per node the rest record written and read and the node read and written; per triangle the
/// culling record read and its indices written, and every vertex position read once by the culling.
double earlierFrameBytes(double vertices) {
    const double strands = vertices / kCardVertices;
    const double nodes = vertices / 2.0;
    const double triangles = strands * kCardTriangles;
    return strands * 228.0 + vertices * (88.0 + 40.0 + 12.0) + nodes * (32.0 + 32.0 + 64.0 + 64.0) +
           triangles * (20.0 + 12.0);
}

/// What one steady-state frame moves through memory for `vertices` fur vertices of which every
/// `guideStride`-th strand is simulated, in bytes read + written, per stage (compared with a cache
/// simulation of the frame; docs/architecture.md lists it). A store that does not stream reads its line
/// first (write-allocate), so it costs a read and a write; rewriting part of an 88-byte vertex record costs
/// the whole record read and written back.
struct FrameTraffic {
    double strands = 0.0; // the strand records read; the rest records written (with their read)
    double verlet = 0.0; // the rest records read; simulated nodes read and written; vertex records rewritten;
                         // the card bounds written (with their read)
    double culling = 0.0; // the card bounds, culling records and card slots read; indices written (with their
                          // read)
    double total() const { return strands + verlet + culling; }
};

FrameTraffic frameTraffic(double vertices, std::uint32_t guideStride) {
    const double strands = vertices / kCardVertices;
    const double nodes = vertices / 2.0;
    const double triangles = strands * kCardTriangles;
    const double cardBounds = vertices / 3.0 * 16.0; // one 16-byte slot per three vertices, every line used
    FrameTraffic traffic;
    traffic.strands = strands * 228.0 + nodes * (32.0 + 32.0);
    traffic.verlet =
        nodes * 32.0 + nodes / guideStride * (64.0 + 64.0) + vertices * (88.0 + 88.0) + cardBounds * 2.0;
    traffic.culling = cardBounds + triangles * (20.0 + 4.0 + 12.0 + 12.0);
    return traffic;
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
    std::string device;
    std::string scenario;
    int threads = 0;
    int vertices = 0;
    double frameMs = 0.0;
    double worstFrameMs = 0.0;
    double bytesPerFrame = 0.0;
    double bandwidth = 0.0; // bytes per second of the faster copy on the same threads
    double boundMs = 0.0;
    double bandwidthRatio = 0.0;
    double earlierBandwidth = 0.0; // bytes per second of a plain memcpy on the same threads
    double earlierBoundMs = 0.0;   // the earlier byte model at that bandwidth
    double verticesPerSecondPerCore = 0.0;
    double strandVerticesPerSecondPerCore = 0.0;
    double nodeIterationsPerSecondPerCore = 0.0;
    /// The share of the frames' time × threads that the CPU device's threads spent running kernels.
    double threadUtilisation = 0.0;
    std::vector<std::pair<std::string, double>> stages; // median ms per stage
};

/// Median frame and stage times of `frames` steady-state frames of a furry sphere with `vertices` fur
/// vertices, set up by `scenario`, on `threads` threads whose faster copy moves `bandwidth` and whose
/// plain memcpy `memcpyBandwidth` bytes per second; frustum culling and level of detail, with
/// `alphaSorting` also the far-to-near sort.
Result measure(const Scenario& scenario, int vertices, int frames, int threads, double bandwidth,
               double memcpyBandwidth, bool alphaSorting) {
    // The GL device needs a context; nothing is drawn on either device, so both time only the kernels.
    std::string noContext;
    const auto context = engine::ComputeDevices::choice() != engine::ComputeDeviceChoice::Cpu
                             ? engine::HeadlessSurface::open({16, 16}, noContext)
                             : nullptr;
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
    // The sphere breathes, as the pets do: its bone scales the skinned mesh a little every frame, so the
    // bake, the distance field and the strands see a deforming source mesh.
    engine::Transform& bone = *fur.transform().find("root bone");
    const engine::ScopedFrameHook breathe(engine::FramePhase::BeginFrame, [&] {
        const float phase = 2.0f * glm::pi<float>() * engine::Time::time() / kBreathSeconds;
        bone.setLocalScale(glm::vec3(1.0f + kBreathAmplitude * std::sin(phase)));
    });

    app.runFrames(kWarmUpFrames);
    const double busyBefore = engine::ComputeDevice::busySeconds();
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
    result.threadUtilisation = (engine::ComputeDevice::busySeconds() - busyBefore) /
                               (std::accumulate(times.begin(), times.end(), 0.0) / 1000.0 * threads);
    result.device = std::string(engine::ComputeDevices::activeName());
    result.scenario = scenario.name;
    result.threads = threads;
    result.vertices = fur.getVerticesCount();
    result.frameMs = median(times);
    result.worstFrameMs = *std::max_element(times.begin(), times.end());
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
    result.bytesPerFrame = frameTraffic(result.vertices, scenario.guideStride).total();
    result.bandwidth = bandwidth;
    result.boundMs = result.bytesPerFrame / bandwidth * 1000.0;
    result.bandwidthRatio = result.frameMs / result.boundMs;
    result.earlierBandwidth = memcpyBandwidth;
    result.earlierBoundMs = earlierFrameBytes(result.vertices) / memcpyBandwidth * 1000.0;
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

/// A kernel that does nothing but count its dispatches (its first range or invocation does), to time what a
/// dispatch costs apart from its work; by ranges, so that a dispatch of many groups is as empty as one of
/// one.
class EmptyKernel : public engine::ComputeKernel {
public:
    static inline const int TOUCHED = engine::ShaderProperty::id("touched");
    EmptyKernel() : ComputeKernel("Empty", {256, 1, 1}) { enableRanges(); }
    void bind(engine::KernelBindings& bindings) override {
        touched_ = bindings.buffer<std::uint32_t>(TOUCHED);
    }
    void execute(const engine::KernelThread& thread) const override {
        if (thread.dispatchThreadId.x == 0) {
            ++touched_[0];
        }
    }
    void executeRange(std::uint32_t first, std::uint32_t /*last*/) const override {
        if (first == 0) {
            ++touched_[0];
        }
    }

private:
    std::span<std::uint32_t> touched_;
};

/// Microseconds per dispatch of `groups` groups of an empty kernel on the chosen device and `threads`
/// threads: the median of `kOverheadRuns` runs of `kOverheadDispatches` dispatches back to back, each run
/// ended by the wait for the last. "device" names the device that ran them.
nlohmann::json measureDispatchOverhead(int threads, int groups) {
    constexpr int kOverheadRuns = 5;
    constexpr int kOverheadDispatches = 2000;
    constexpr int kIdleDispatches = 200;
    constexpr auto kIdle = std::chrono::milliseconds(2);
    std::string noContext;
    const auto context = engine::ComputeDevices::choice() != engine::ComputeDeviceChoice::Cpu
                             ? engine::HeadlessSurface::open({16, 16}, noContext)
                             : nullptr;
    auto program = engine::ComputeProgram::of<EmptyKernel>("DispatchOverhead");
    program.sources.emplace("Empty", "layout(std430) buffer touched { uint count; };\n"
                                     "void main() { if (gl_GlobalInvocationID.x == 0u) { ++count; } }\n");
    auto shader = engine::ComputeShader::create(std::move(program));
    engine::ComputeBuffer touched(1, sizeof(std::uint32_t));
    shader->setBuffer(0, EmptyKernel::TOUCHED, touched);
    shader->dispatch(0, groups, 1, 1); // builds the program, uploads the buffer
    std::vector<std::uint32_t> count(1);
    touched.getData(count);
    std::vector<double> us;
    for (int run = 0; run < kOverheadRuns; ++run) {
        const auto start = Clock::now();
        for (int dispatch = 0; dispatch < kOverheadDispatches; ++dispatch) {
            shader->dispatch(0, groups, 1, 1);
        }
        touched.getData(count); // waits for the device
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                     kOverheadDispatches);
    }
    // The same dispatch after the device's threads have gone idle, as between the stages of a frame.
    std::vector<double> idleUs;
    for (int dispatch = 0; dispatch < kIdleDispatches; ++dispatch) {
        std::this_thread::sleep_for(kIdle);
        const auto start = Clock::now();
        shader->dispatch(0, groups, 1, 1);
        touched.getData(count);
        idleUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return {{"device", std::string(engine::ComputeDevices::activeName())},
            {"threads", threads},
            {"groups", groups},
            {"dispatch_overhead_us", median(us)},
            {"dispatch_after_idle_us", median(idleUs)},
            {"dispatches_counted", count[0]}};
}

/// The bandwidths measured on one thread count, bytes per second.
struct Bandwidths {
    int threads = 0;
    double streaming = 0.0;
    double memcpy = 0.0;
    /// What the bound uses: the faster copy (on some cores one thread's plain stores beat streaming ones).
    double best() const { return std::max(streaming, memcpy); }
};

void printFrames(const std::vector<Result>& results, const std::vector<Bandwidths>& bandwidths, int frames,
                 bool json) {
    if (json) {
        nlohmann::json out = nlohmann::json::array();
        for (const Result& r : results) {
            nlohmann::json stages = nlohmann::json::object();
            for (const auto& [name, ms] : r.stages) {
                stages[name] = ms;
            }
            out.push_back({{"device", r.device},
                           {"scenario", r.scenario},
                           {"threads", r.threads},
                           {"vertices", r.vertices},
                           {"frames", frames},
                           {"frame_ms", r.frameMs},
                           {"worst_frame_ms", r.worstFrameMs},
                           {"bytes_per_frame", r.bytesPerFrame},
                           {"bandwidth_gbs", r.bandwidth / 1e9},
                           {"bandwidth_bound_ms", r.boundMs},
                           {"bandwidth_ratio", r.bandwidthRatio},
                           {"earlier_bandwidth_gbs", r.earlierBandwidth / 1e9},
                           {"earlier_bound_ms", r.earlierBoundMs},
                           {"vertices_per_second_per_core", r.verticesPerSecondPerCore},
                           {"strand_kernel_vertices_per_second_per_core", r.strandVerticesPerSecondPerCore},
                           {"verlet_node_iterations_per_second_per_core", r.nodeIterationsPerSecondPerCore},
                           {"thread_utilisation", r.threadUtilisation},
                           {"stages", stages}});
        }
        std::cout << out.dump(2) << "\n";
        return;
    }
    for (const Bandwidths& b : bandwidths) {
        std::cout << fmt::format("{} pinned thread(s): streaming copy {:.1f} GB/s, memcpy {:.1f} GB/s (bytes "
                                 "read + written)\n",
                                 b.threads, b.streaming / 1e9, b.memcpy / 1e9);
    }
    std::cout << fmt::format(
        "median of {} steady-state frames; bound = the frame's memory traffic (MB) at the faster copy's "
        "bandwidth; ratio = frame / bound; earlier = the earlier byte model at memcpy's bandwidth; busy = "
        "the "
        "share of frame time x threads the CPU device's threads ran kernels\n",
        frames);
    std::string header =
        fmt::format("{:>3} {:>8} {:>3} {:>8} {:>9} {:>8} {:>6} {:>8} {:>6} {:>8} {:>5}", "dev", "scenario",
                    "thr", "vertices", "frame ms", "worst ms", "MB", "bound ms", "ratio", "earlier", "busy");
    for (const auto& stage : kStages) {
        header += fmt::format(" {:>8}", stage.first.substr(0, 8));
    }
    std::cout << header << "\n";
    for (const Result& r : results) {
        std::string line = fmt::format(
            "{:>3} {:>8} {:>3} {:>8} {:>9.2f} {:>8.2f} {:>6.1f} {:>8.2f} {:>6.2f} {:>8.2f} {:>5.2f}",
            r.device, r.scenario, r.threads, r.vertices, r.frameMs, r.worstFrameMs, r.bytesPerFrame / 1e6,
            r.boundMs, r.bandwidthRatio, r.earlierBoundMs, r.threadUtilisation);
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
    std::vector<std::string> devices{"auto"};
    cli.add_option("--compute", devices,
                   "Devices to measure, side by side: cpu, gl (OpenGL 4.3 compute on a headless context) or "
                   "auto")
        ->check(CLI::IsMember({"auto", "cpu", "gl"}));
    bool overhead = false;
    cli.add_flag("--dispatch-overhead", overhead,
                 "Time dispatches of an empty kernel on each device instead");
    int samples = engine::RenderSystemConfig{}.samples;
    cli.add_option("--samples", samples,
                   "With --scene: samples per pixel of the frame (1 = no multisampling)")
        ->check(CLI::Range(1, 16));
    float renderScale = 0.0f;
    plumo::apps::addRenderScaleOption(cli, renderScale);
    float furDensity = 0.0f;
    plumo::apps::addFurDensityOption(cli, furDensity);
    plumo::apps::addVersionFlag(cli, "plumo-bench");
    if (const auto status = plumo::apps::parseCommandLine(cli, argc, argv)) {
        return *status;
    }
    std::sort(threadCounts.begin(), threadCounts.end());
    threadCounts.erase(std::unique(threadCounts.begin(), threadCounts.end()), threadCounts.end());
    if (overhead) {
        // One group runs on the calling thread; 64 groups are split over the device's threads.
        nlohmann::json out = nlohmann::json::array();
        for (const int threads : threadCounts) {
            const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                            static_cast<std::size_t>(threads));
            engine::ComputeDevice::setThreadBudget(threads);
            for (const std::string& device : devices) {
                engine::ComputeDevices::choose(*engine::ComputeDevices::parse(device));
                for (const int groups : {1, 64}) {
                    out.push_back(measureDispatchOverhead(threads, groups));
                }
            }
        }
        std::cout << out.dump(2) << "\n";
        return 0;
    }
    if (scene == "shop") {
        // The game's scene runs once per process: each device gets a process of its own.
        int status = 0;
        for (const std::string& device : devices) {
            std::cout.flush();
            const pid_t child = ::fork();
            if (child == 0) {
                engine::ComputeDevices::choose(*engine::ComputeDevices::parse(device));
                const int code =
                    runShopSceneBench(frames, json, screenshot,
                                      {.samples = samples,
                                       .renderScale = plumo::apps::renderScaleFor(renderScale, true),
                                       .furDensity = plumo::apps::furDensityFor(furDensity, true)},
                                      std::cout);
                std::cout.flush();
                ::_exit(code);
            }
            int childStatus = 1;
            if (child < 0 || ::waitpid(child, &childStatus, 0) != child || !WIFEXITED(childStatus)) {
                status = 1;
                continue;
            }
            status = std::max(status, WEXITSTATUS(childStatus));
        }
        return status;
    }

    engine::Log::setStderrLevel(engine::LogLevel::Warning);
    if (sort) {
        return runSorts(threadCounts, json);
    }
    std::vector<Result> results;
    std::vector<Bandwidths> bandwidths;
    for (const int threads : threadCounts) {
        const tbb::global_control limit(tbb::global_control::max_allowed_parallelism,
                                        static_cast<std::size_t>(threads));
        engine::ComputeDevice::setThreadBudget(threads);
        const Bandwidths bandwidth{threads, streamingCopyBandwidth(threads, kBandwidthRuns),
                                   memcpyBandwidth(threads)};
        bandwidths.push_back(bandwidth);
        for (const Scenario& scenario : kScenarios) {
            if (std::find(scenarioNames.begin(), scenarioNames.end(), scenario.name) == scenarioNames.end()) {
                continue;
            }
            for (const int vertices : sizes) {
                for (const std::string& device : devices) {
                    engine::ComputeDevices::choose(*engine::ComputeDevices::parse(device));
                    results.push_back(measure(scenario, vertices, frames, threads, bandwidth.best(),
                                              bandwidth.memcpy, alphaSorting));
                }
            }
        }
    }
    printFrames(results, bandwidths, frames, json);
    return 0;
}
