/*
 * Runs the shop scene headless under the autoplayer until a pet with active fur is on the grooming
 * chair, then times frame after frame and reports medians and the worst frame. Frame hooks and two
 * camera pre-render listeners write into one shared set of time stamps, and the timing lambda
 * turns their differences into three stage times once a frame has run. The renderer starts before
 * the application and stops after it, and the save data lives in a temporary folder that belongs
 * to this process.
 */
#include "ShopSceneBench.h"

#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "PlumoGroomingTool/runtime/FurRendererSettings.h"
#include "content/scenes/GameScenes.h"
#include "engine/core/Application.h"
#include "engine/core/Find.h"
#include "engine/core/FrameHooks.h"
#include "engine/gpu/ComputeDevice.h"
#include "engine/gpu/ComputeDevices.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/gl/RenderSystem.h"
#include "engine/storage/DataFolder.h"
#include "game/core/GameManager.h"
#include "game/levels/LevelController.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

/// Frames the autoplayer may take to bring the pet onto the chair.
constexpr int kMaxFramesToChair = 3000;
/// Frames on the chair before timing: the fur is built and its simulation settles.
constexpr int kSettleFrames = 30;
/// Frames the autoplayer may take for the first grooming step.
constexpr int kMaxStepFrames = 6000;

double milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Takes its argument by value, so sorting leaves the caller's series in frame order. An even count
// yields the upper of the two middle values: {4, 1, 3, 2} sorts to 1, 2, 3, 4 and index 4 / 2 = 2
// gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

/// Time stamps of one frame: its start, the camera's pre-render event before and after the fur renderers
/// (which update there), and the end of the Render phase.
struct Stamps {
    // Overwritten every frame, so the differences must be read before the next one starts.
    // Neighbouring stamps bound the stages: begin to furBegin is game logic and skinning, furBegin
    // to furEnd the fur update, furEnd to renderEnd the drawing.
    Clock::time_point begin, furBegin, furEnd, renderEnd;
};

} // namespace

// Returns 1 when the renderer does not start, the pet does not reach the chair or the screenshot
// cannot be saved, otherwise 0.
int runShopSceneBench(int frames, bool json, const std::string& screenshot, const ShopRenderSettings& render,
                      std::ostream& out) {
    const engine::RenderStartResult started = engine::RenderSystem::start(
        {.headless = true, .samples = render.samples, .renderScale = render.renderScale});
    if (!started.ok()) {
        out << "plumo-bench: no renderer: " << started.error << "\n";
        return 1;
    }
    PlumoGroomingTool::FurRendererSettings::defaultFurDensity = render.furDensity;
    // A fresh data folder: the first day, whose pet is the dog.
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / fmt::format("plumo-bench-shop-{}", ::getpid());
    // Process ids get reused, so a folder left under the same name is removed first; an old save
    // in it would not start on the first day.
    std::filesystem::remove_all(data);
    engine::DataFolder::set(data);
    // As the game does: the kernels leave a core to the frame loop and the rasteriser.
    engine::ComputeDevice::leaveOneCoreToRendering();
    engine::ApplicationConfig config;
    config.headless = true;
    // With a fixed step the frame limits are spans of game time, however slow the machine: 30
    // settling frames are 0.5 s and 3000 frames to the chair are 50 s.
    config.fixedFrameStep = 1.0f / 60.0f;
    int exitCode = 0;
    {
        // This block ends the application and its hooks before the renderer stops and the data
        // folder is deleted.
        engine::Application app(config);
        content::registerGameScenes({.autoplay = true});
        Stamps stamps;
        engine::ScopedFrameHook begin(engine::FramePhase::BeginFrame, [&] { stamps.begin = Clock::now(); });
        engine::ScopedFrameHook end(engine::FramePhase::Render, [&] { stamps.renderEnd = Clock::now(); });
        auto& preRender = engine::RenderPipeline::cameraPreRender();
        const int before = preRender.subscribe([&](engine::Camera&) { stamps.furBegin = Clock::now(); });
        const auto furredCamera = [&](engine::Camera&) { stamps.furEnd = Clock::now(); };
        // Not const, because each timed frame subscribes this listener anew and gets a new id.
        int after = preRender.subscribe(furredCamera);

        const auto furRenderers = [] {
            std::vector<PlumoGroomingTool::FurRenderer*> active;
            for (auto* fur : engine::findObjectsOfType<PlumoGroomingTool::FurRenderer>()) {
                if (fur->enabled()) {
                    active.push_back(fur);
                }
            }
            return active;
        };
        const auto onChair = [&] {
            const GameManager* game = GameManager::instance();
            return game != nullptr && game->gameState() == GameState::Started && !furRenderers().empty();
        };
        int frame = 0;
        // The state is tested before the counter, so a pet already on the chair costs no frame,
        // and at most 3000 frames run.
        while (!onChair() && frame++ < kMaxFramesToChair) {
            app.runFrame();
        }
        // The loop also ends at its frame limit, so the state is asked again to tell the two
        // outcomes apart.
        if (!onChair()) {
            out << "plumo-bench: the pet did not reach the grooming chair\n";
            exitCode = 1;
        } else {
            app.runFrames(kSettleFrames);
            const auto levels = engine::findObjectsOfType<LevelController>();
            // Without a level controller the first-step loop below does not run; only the `frames`
            // extra frames are timed and the step is reported as the wash.
            const LevelController* level = levels.empty() ? nullptr : levels.front();
            const GroomingElementType firstStep =
                level != nullptr ? level->currentGroomingStep : GroomingElementType::Wash;
            // The first step is done once the level has switched to another one.
            const auto inFirstStep = [&] {
                // Frames of the switch itself still count as the first step, even if the current
                // step has already changed.
                return level != nullptr &&
                       (level->isSwitchingGroomingStep || level->currentGroomingStep == firstStep) &&
                       GameManager::instance()->gameState() == GameState::Started;
            };
            std::vector<double> total, logic, fur, draw;
            const auto timeFrame = [&] {
                // The second listener must come after the fur renderers, which subscribe when they enable.
                preRender.unsubscribe(after);
                after = preRender.subscribe(furredCamera);
                // The clock starts after the resubscription, which therefore stays out of the
                // frame time.
                const auto start = Clock::now();
                app.runFrame();
                // The total spans the whole `runFrame`, including work before the begin hook and
                // after the render hook, so the three stages can add up to less than it.
                total.push_back(milliseconds(start, Clock::now()));
                logic.push_back(milliseconds(stamps.begin, stamps.furBegin));
                fur.push_back(milliseconds(stamps.furBegin, stamps.furEnd));
                draw.push_back(milliseconds(stamps.furEnd, stamps.renderEnd));
            };
            while (inFirstStep() && total.size() < kMaxStepFrames) {
                timeFrame();
            }
            for (int i = 0; i < frames; ++i) {
                timeFrame();
            }
            // Needs at least one timed frame; the command line keeps `frames` between 1 and 1000.
            const double worst = *std::max_element(total.begin(), total.end());
            // A failed save only changes the exit code; the measurements are still printed.
            if (!screenshot.empty() && !engine::RenderSystem::savePng(screenshot)) {
                exitCode = 1;
            }
            int vertices = 0;
            for (const auto* renderer : furRenderers()) {
                vertices += renderer->getVerticesCount();
            }
            if (json) {
                const nlohmann::json result{{"device", std::string(engine::ComputeDevices::activeName())},
                                            {"scene", "shop"},
                                            {"frames", total.size()},
                                            {"first_step", groomingElementName(firstStep)},
                                            {"frame_ms", median(total)},
                                            {"worst_frame_ms", worst},
                                            {"kernel_threads", engine::ComputeDevice::threadBudget()},
                                            {"samples", render.samples},
                                            {"render_scale", render.renderScale},
                                            {"fur_density", render.furDensity},
                                            {"fur_vertices", vertices},
                                            {"stages_ms",
                                             {{"game_and_skinning", median(logic)},
                                              {"fur_update", median(fur)},
                                              {"draw", median(draw)}}}};
                out << result.dump(2) << "\n";
            } else {
                out << fmt::format(
                    "shop scene on {}, {} frames (the whole {} step and {} after it), {} kernel thread(s), "
                    "3D view at {} of 540 x 960, fur density {}: "
                    "frame "
                    "median {:.2f} ms, worst {:.2f} ms; fur vertices {}; medians: game and skinning {:.2f} "
                    "ms, fur update {:.2f} ms, draw {:.2f} ms\n",
                    engine::ComputeDevices::activeName(), total.size(), groomingElementName(firstStep),
                    frames, engine::ComputeDevice::threadBudget(), render.renderScale, render.furDensity,
                    median(total), worst, vertices, median(logic), median(fur), median(draw));
            }
        }
        // These two subscriptions are released by hand, on the failure path too, because their
        // callbacks refer to `stamps`, which dies with this block.
        preRender.unsubscribe(before);
        preRender.unsubscribe(after);
    }
    engine::RenderSystem::stop();
    std::filesystem::remove_all(data);
    return exitCode;
}
