/*
 * Brings up the outside services, then loads the main scene in a timed sequence and fits the
 * camera once it is there. The class keeps the base creation step and its default of surviving
 * scene loads, which lets the sequence go on after the bootstrap scene is replaced. The logging
 * methods only translate game values into publisher events and keep no state.
 */
#include "game/core/SessionManager.h"

#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/services/Analytics.h"
#include "engine/services/SocialSdk.h"
#include "engine/storage/Preferences.h"
#include "game/levels/GroomRequestModel.h"

#include <fmt/format.h>

namespace {
// `GameManager::mainSceneId` defaults to the same index, so a change of the scene order has to
// reach both.
constexpr int kMainScene = 1;

std::string levelName(int lvl) {
    return fmt::format("level_{0}", lvl);
}
} // namespace

void SessionManager::start() {
    const engine::SocialSdkSettings social = engine::SocialSdk::settings();
    engine::SocialSdk::initialize(social.appId, social.clientToken);
    engine::Analytics::initialize();
    engine::Scheduler::run(*this, SceneTransition());
}

engine::Sequence SessionManager::SceneTransition() {
    co_await engine::waitSeconds(sceneTransitionDelayTime);
    const auto loading = engine::SceneManager::loadSceneAsync(kMainScene);
    // Captures the load handle by value, so the condition holds its own copy while the sequence is
    // suspended.
    auto loaded = [loading] { return loading->isDone(); };
    co_await engine::waitUntil(loaded);
    // The fit has to follow the load, because it works on the camera that is the main one at that
    // moment.
    if (shouldAdaptCamera) {
        AdaptCameraForAndroid();
    }
}

void SessionManager::onApplicationQuit() {
    engine::Preferences::setInt("first_game", 0);
}

void SessionManager::LogGameStarted(int lvl) {
    if (shouldUseSDK) {
        // The last argument is where `LogGameEnded` passes the score; a start has none, so it
        // sends -1.
        engine::Publisher::newProgressionEvent(engine::LevelStatus::Start, levelName(lvl), "", -1);
    }
}

void SessionManager::LogGameEnded(int lvl, bool didWin, int score) {
    if (shouldUseSDK) {
        engine::Publisher::newProgressionEvent(
            didWin ? engine::LevelStatus::Complete : engine::LevelStatus::Fail, levelName(lvl), "", score);
    }
}

void SessionManager::LogGroomingFinishedEvent(const std::string& event_key,
                                              const GroomRequestModel& currentGroomingRequest, float score) {
    // The ordered type keeps the fields in the order they are added here.
    nlohmann::ordered_json fields;
    fields["pet_id"] = currentGroomingRequest.petID;
    fields["groom_name"] = currentGroomingRequest.groomName;
    fields["score"] = score;
    engine::Publisher::newDesignEvent(event_key, fields, 0.0f);
}

void SessionManager::LogAdEvent(engine::AdType) {}

void SessionManager::AdaptCameraToDevice() {
    AdaptCameraForAndroid();
}

void SessionManager::AdaptCameraForAndroid() {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) {
        engine::Log::warning("No main camera to fit to the screen.");
        return;
    }
    // Both sides are cast first, since an integer division would turn a portrait ratio into 0.
    const float aspect =
        static_cast<float>(engine::Screen::width()) / static_cast<float>(engine::Screen::height());
    // 0.5625 is 9/16. A 1080x2040 screen has aspect 0.529, giving 60 * 1.0625 = 63.75 degrees. At
    // 1080x2160 the result 67.5 is cut to 65, and at 3:4 the result 45 is raised to 60.
    const float fieldOfView = baseAndroidCameraSize * (0.5625f / aspect);
    camera->fieldOfView = fieldOfView < minAndroidCameraSize   ? minAndroidCameraSize
                          : fieldOfView > maxAndroidCameraSize ? maxAndroidCameraSize
                                                               : fieldOfView;
}
