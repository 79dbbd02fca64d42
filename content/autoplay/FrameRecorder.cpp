#include "content/autoplay/FrameRecorder.h"

#include "content/interface/OverlayFade.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/gl/RenderSystem.h"
#include "game/levels/LevelController.h"
#include "game/levels/LevelsManager.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/EffectsManager.h"
#include "game/presentation/MenuManager.h"
#include "game/tools/GroomingElementAnimator.h"
#include "game/tools/GroomingElementController.h"
#include "game/tools/GroomingElementType.h"

#include <algorithm>
#include <fmt/format.h>
#include <system_error>

namespace content {
namespace {

/// Game time from a change to the frame that shows it.
constexpr float kSettleSeconds = 0.2f;

/// Frames saved in this process, so the numbers keep counting across days.
int savedFrames = 0;

bool shown(const engine::GameObject* object) {
    return object && object->activeInHierarchy();
}

bool coinTextsFlying() {
    const auto& pools = EffectsManager::instance()->spawnedEffects;
    const auto texts = pools.find(EffectType::CoinsEarnedText);
    if (texts == pools.end()) {
        return false;
    }
    for (const auto& effect : texts->second) {
        if (effect->obj && effect->obj->activeInHierarchy()) {
            return true;
        }
    }
    return false;
}

/// Whether the transition overlay's flash is over (or it is not shown).
bool overlayClear() {
    const auto& overlay = MenuManager::instance()->transitionOverlayPanel;
    if (!shown(overlay.get())) {
        return true;
    }
    const auto* fade = overlay->getComponent<OverlayFade>();
    return fade && fade->faded();
}

/// The shown menu parts, by name, in a fixed order.
std::string menuState() {
    const MenuManager& menu = *MenuManager::instance();
    std::string state;
    const auto add = [&state](bool on, const char* name) {
        if (on) {
            state += state.empty() ? name : fmt::format("-{}", name);
        }
    };
    add(shown(menu.shopUIHolder.get()), "shop");
    add(shown(menu.speakBubbleHolder.get()), "request");
    add(shown(menu.gamePlayPanel.get()), "grooming");
    add(shown(menu.emojiExpressionHolder.get()), "emoji");
    add(coinTextsFlying(), "coins");
    add(shown(menu.gameFinishedPanel.get()), "card");
    return state;
}

/// The step in view and whether it started or ended, or empty outside the grooming area.
std::string stepState() {
    const LevelsManager& levels = *LevelsManager::instance();
    const LevelController* level =
        levels.currentLevelModel ? levels.currentLevelModel->levelController.get() : nullptr;
    const auto& tool = GroomingElementController::instance()->currentGroomingElement;
    if (levels.isInShopScene || !level || level->isSwitchingGroomingStep || !tool || !tool->obj ||
        !tool->obj->activeInHierarchy() || CameraController::instance()->isCameraTransitioning) {
        return {};
    }
    const GroomingElementAnimator* work = tool->groomingElementAnimator.get();
    const bool done = work && work->groomingProgress >= work->groomingProgressTarget;
    return fmt::format("{}_{}", groomingElementName(level->currentGroomingStep), done ? "end" : "start");
}

} // namespace

void FrameRecorder::update() {
    const std::string menu = menuState();
    if (menu != menu_) {
        menu_ = menu;
        capture(menu.empty() ? "blank" : menu);
    }
    const std::string step = stepState();
    if (step != step_) {
        step_ = step;
        if (!step.empty()) {
            capture(step);
        }
    }
}

void FrameRecorder::capture(const std::string& event) {
    const LevelsManager& levels = *LevelsManager::instance();
    // The day's number moves on as the day ends, and the customer count passes the last customer.
    const int day = levels.currentLevel() - (levels.finishedCurrentLevel ? 1 : 0);
    const int customer = std::clamp(levels.currentLevelGroomRequestCounter, 1,
                                    std::max(1, levels.currentLevelTotalGroomRequests));
    const auto name = fmt::format("{:03}_day{}_customer{}_{}.png", ++savedFrames, day, customer, event);
    startSequence(SaveAtEndOfFrame(folder / name));
}

engine::Sequence FrameRecorder::SaveAtEndOfFrame(std::filesystem::path file) {
    // A moment on, what came up with the change (labels filled, texts placed, the DONE button slid in) is
    // drawn too; a frame under the transition's white flash waits for it to fade.
    co_await engine::waitSeconds(kSettleSeconds);
    const auto clear = [] { return overlayClear(); };
    co_await engine::waitUntil(clear);
    co_await engine::endOfFrame();
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // The pixels are copied now; a worker encodes them, so the game does not wait for the file.
    writes_.push_back(std::async(std::launch::async, [frame = engine::RenderSystem::captureFrame(), file] {
        return frame.savePng(file);
    }));
}

void FrameRecorder::onDestroy() {
    for (auto& write : writes_) {
        write.wait();
    }
    writes_.clear();
}

} // namespace content
