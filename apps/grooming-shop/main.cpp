// The grooming-shop game: a window when a display exists, headless otherwise.
#include "PlumoGroomingTool/runtime/FurRendererSettings.h"
#include "apps/CommandLine.h"
#include "content/scenes/GameScenes.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/gpu/ComputeDevice.h"
#include "engine/render/gl/RenderSystem.h"
#include "engine/services/SocialSdk.h"
#include "engine/storage/DataFolder.h"
#include "engine/storage/Preferences.h"
#include "game/core/DataManager.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>

namespace {

// The folder checks in main return this, while a bad command line returns
// `plumo::apps::kUsageError` from `parseCommandLine`. Both are 2 and must stay equal for every
// usage error to end with the same status.
constexpr int kUsageError = 2;
// Applies only to a headless run with neither --frames nor --autoplay; a window run gets no limit
// from it.
constexpr int kHeadlessDefaultFrames = 600;
// Autoplayed days quit by themselves when they end; this (per day) only stops a day that could not finish.
constexpr int kAutoplayFrameLimit = 36000;

// A zero in `frames`, `fixedStep`, `renderScale` or `furDensity` means that the option was not
// given. The checks in main refuse zero on the command line, so the two cases cannot be confused;
// a new numeric option tested this way needs a check that does the same.
struct Options {
    bool headless = false;
    int frames = 0;
    std::string dataDir;
    uint32_t seed = 1;
    float fixedStep = 0.0f;
    std::string socialAppId;
    std::string screenshot;
    bool autoplay = false;
    int days = 1;
    std::string captureDir;
    // Taken from the engine's own configuration, so the default here follows a change made there.
    int samples = engine::RenderSystemConfig{}.samples;
    float renderScale = 0.0f; // 0: chosen by whether the run is headless
    float furDensity = 0.0f;  // 0: chosen by whether the run is headless
};

/// Starts the renderer: a window unless `headless`, falling back to headless when no window opens.
/// Returns whether it runs headless, or nothing (with the reason printed) when no renderer starts.
std::optional<bool> startRenderer(bool headless, int samples, float renderScale) {
    if (!headless) {
        const auto window =
            engine::RenderSystem::start({.headless = false,
                                         .samples = samples,
                                         .renderScale = plumo::apps::renderScaleFor(renderScale, false)});
        // A window that opened settles the answer: false, for not headless. Otherwise the reason
        // is logged as a warning, and the run goes on to the offscreen attempt.
        if (window) {
            return false;
        }
        engine::Log::warning(fmt::format("{} Running headless.", window.error));
    }
    // The scale is worked out again, since an unset one depends on the mode: 0 becomes 1 for the
    // window attempt but 0.6 here. A given 0.8 stays 0.8 in both.
    const auto offscreen =
        engine::RenderSystem::start({.headless = true,
                                     .samples = samples,
                                     .renderScale = plumo::apps::renderScaleFor(renderScale, true)});
    if (!offscreen) {
        std::cerr << "error: " << offscreen.error << "\n";
        return std::nullopt;
    }
    return true;
}

} // namespace

// The steps depend on their order: options are parsed and folders checked before the renderer
// starts, the renderer's outcome fills the application's configuration, and scenes are registered
// before the first is loaded. Returns 2 for a usage error and 1 when no renderer starts; otherwise
// the status of the run, raised to 1 if its results could not be stored.
int main(int argc, char** argv) {
    Options options;
    CLI::App cli{"Grooming Shop: wash, dry, cut and paint your customers' pets."};
    cli.add_flag("--headless", options.headless, "Run without a window (chosen by itself without a display)");
    cli.add_option("--frames", options.frames, "Run N frames, then quit through the quit path")
        ->check(CLI::Range(1, 100000000));
    // A validator refuses a value by returning a non-empty text, so an empty folder name stops
    // here instead of passing later for an option that was not given.
    cli.add_option("--data-dir", options.dataDir, "Folder for saves and preferences")
        ->check(CLI::Validator([](std::string& dir) { return dir.empty() ? "is empty" : ""; }, "FOLDER"));
    cli.add_option("--seed", options.seed, "Seed of the random generator");
    cli.add_option("--fixed-step", options.fixedStep, "Game time per frame in seconds instead of the clock")
        ->check(CLI::Validator(
            [](std::string& text) {
                // std::stof reads "nan" and "inf", which no range comparison refuses.
                float step = 0.0f;
                // The bounds are written as conditions to accept, because any comparison with NaN
                // is false. Written the other way round, as `step < 0.0001f || step > 1.0f`, the
                // test would let NaN through.
                return CLI::detail::lexical_cast(text, step) && step >= 0.0001f && step <= 1.0f
                           ? ""
                           : "is not a number of seconds in [0.0001, 1]";
            },
            "SECONDS"));
    cli.add_option("--samples", options.samples, "Samples per pixel of the frame (1 = no multisampling)")
        ->check(CLI::Range(1, 16));
    plumo::apps::addRenderScaleOption(cli, options.renderScale);
    plumo::apps::addFurDensityOption(cli, options.furDensity);
    cli.add_flag("--autoplay", options.autoplay, "Play by itself through pointer input, then quit");
    cli.add_option("--days", options.days, "Days --autoplay plays in this process, through NEXT DAY")
        ->check(CLI::Range(1, 1000));
    cli.add_option("--capture-dir", options.captureDir,
                   "Save a PNG here at each step's start and end and at every menu change");
    cli.add_option("--screenshot", options.screenshot,
                   "Save the last frame as this PNG file when the run ends");
    // The client token is a secret: it comes from the environment only, never from the command line.
    cli.add_option("--social-app-id", options.socialAppId,
                   "Social SDK app identifier (else $GROOMING_SHOP_SOCIAL_APP_ID; the client token is read "
                   "from $GROOMING_SHOP_SOCIAL_CLIENT_TOKEN)");
    plumo::apps::addComputeOption(cli);
    plumo::apps::addVersionFlag(cli, "grooming-shop");
    // Holds a status only when the run ends here: 0 after --help or --version, 2 after an error.
    // Main has made no folder and started no renderer by then.
    if (const auto status = plumo::apps::parseCommandLine(cli, argc, argv)) {
        return *status;
    }
    // The fur kernels leave one core to the frame loop and the software rasteriser.
    engine::ComputeDevice::leaveOneCoreToRendering();

    if (!options.dataDir.empty()) {
        // The error code is not read, as the folder test after it decides. A folder that already
        // exists passes, while a path naming a regular file is refused.
        std::error_code ec;
        std::filesystem::create_directories(options.dataDir, ec);
        if (!std::filesystem::is_directory(options.dataDir)) {
            std::cerr << "error: --data-dir " << options.dataDir << " is not a folder that can be used\n\n"
                      << cli.help();
            return kUsageError;
        }
        // Must come before `DataFolder::resolve` is asked for the folder in the starting message
        // below.
        engine::DataFolder::set(options.dataDir);
    }

    if (!options.captureDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.captureDir, ec);
        if (!std::filesystem::is_directory(options.captureDir)) {
            std::cerr << "error: --capture-dir " << options.captureDir
                      << " is not a folder that can be used\n\n"
                      << cli.help();
            return kUsageError;
        }
    }

    if (!options.socialAppId.empty()) {
        // The environment is read first and only the identifier is replaced, so the option wins
        // over the variable and the client token is kept.
        auto social = engine::SocialSdkSettings::fromEnvironment();
        social.appId = options.socialAppId;
        engine::SocialSdk::configure(social);
    }

    const std::optional<bool> headless = startRenderer(
        options.headless || !engine::RenderSystem::hasDisplay(), options.samples, options.renderScale);
    // Asks whether there is a value, not what it is: an optional holding false means that a window
    // opened and the run goes on.
    if (!headless) {
        return 1;
    }
    engine::ApplicationConfig config;
    // Takes what the renderer ended up as, not what was asked for. A run that fell back from a
    // window therefore gets the headless fur density and frame limit as well.
    config.headless = *headless;
    PlumoGroomingTool::FurRendererSettings::defaultFurDensity =
        plumo::apps::furDensityFor(options.furDensity, config.headless);
    config.seed = options.seed;
    if (options.fixedStep > 0.0f) {
        config.fixedFrameStep = options.fixedStep;
    }
    if (options.frames > 0) {
        config.maxFrames = options.frames;
    } else if (config.headless) {
        // With --autoplay --days 3 the limit is 36000 × 3 = 108000 frames. The option's maximum of
        // 1000 days gives 36 million, which still fits an int.
        const int limit = options.autoplay ? kAutoplayFrameLimit * options.days : kHeadlessDefaultFrames;
        config.maxFrames = limit;
        engine::Log::info(
            fmt::format("Headless run without --frames: stopping after {} frames at most.", limit));
    }

    engine::Application app(config);
    engine::Log::info(fmt::format("Grooming Shop starting ({}), data folder {}",
                                  config.headless ? "headless" : "window",
                                  engine::DataFolder::resolve().string()));
    // Registration has to come before `loadScene(0)`, which picks its scene by index.
    content::registerGameScenes(
        {.autoplay = options.autoplay, .days = options.days, .captureDir = options.captureDir});
    engine::SceneManager::loadScene(0);
    const auto started = std::chrono::steady_clock::now();
    int status = app.run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // At least 1, so a run that ended before its first frame does not divide by zero below. As an
    // example, 600 frames in 12 s are reported as 20.0 ms a frame.
    const int frames = std::max(engine::Time::frameCount(), 1);
    engine::Log::info(fmt::format(
        "{} frames in {:.1f} s: {:.1f} ms a frame (the 3D view at {} of the frame, fur density {}).", frames,
        seconds, 1000.0 * seconds / frames, plumo::apps::renderScaleFor(options.renderScale, config.headless),
        PlumoGroomingTool::FurRendererSettings::defaultFurDensity));
    // What could not be stored is lost when the process ends: the run failed.
    if (const std::string& error = DataManager::saveError(); !error.empty()) {
        std::cerr << "error: the game could not be saved: " << error << "\n";
        // Only a status of 0 is turned into 1; a failure that the run itself reported keeps its
        // own number.
        status = status == 0 ? 1 : status;
    }
    if (const std::string error = engine::Preferences::writeError(); !error.empty()) {
        std::cerr << "error: the preferences could not be saved: " << error << "\n";
        status = status == 0 ? 1 : status;
    }
    // The picture is taken while the renderer still runs, so this has to stay ahead of
    // `RenderSystem::stop`. Without --screenshot the empty path skips the call.
    if (!options.screenshot.empty() && !engine::RenderSystem::savePng(options.screenshot)) {
        status = 1;
    }
    engine::RenderSystem::stop();
    engine::Log::info("Grooming Shop stopped.");
    return status;
}
