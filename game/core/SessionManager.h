#pragma once

#include "engine/core/Sequence.h"
#include "engine/services/Publisher.h"
#include "game/core/MonoSingleton.h"

#include <string>

struct GroomRequestModel;

/// Lives in the bootstrap scene for the whole process: starts the outside services, moves to the main
/// scene, fits the camera to the screen and reports the game's analytics events.
class SessionManager : public MonoSingleton<SessionManager> {
public:
    /// Gates the two progression events (not the design event).
    bool shouldUseSDK = false;
    /// Fit the camera once the main scene has loaded.
    bool shouldAdaptCamera = true;
    /// Seconds to wait before the main scene starts loading.
    float sceneTransitionDelayTime = 0.5f;
    /// Vertical field of view (degrees) at the reference aspect ratio 9:16.
    float baseAndroidCameraSize = 60.0f;
    /// Lower clamp of the field of view.
    float minAndroidCameraSize = 60.0f;
    /// Upper clamp of the field of view.
    float maxAndroidCameraSize = 65.0f;

    /// Written by `ToggleSameSession`; nothing else reads it.
    bool isSameSession() const { return isSameSession_; }

    /// Reports the start of day `lvl` (only with `shouldUseSDK`).
    void LogGameStarted(int lvl);
    /// Reports the end of day `lvl`, won or lost, with its score (only with `shouldUseSDK`).
    void LogGameEnded(int lvl, bool didWin, int score);
    /// Reports a finished grooming request as the design event `event_key` (always sent).
    void LogGroomingFinishedEvent(const std::string& event_key,
                                  const GroomRequestModel& currentGroomingRequest, float score);
    /// Ads are not reported: does nothing.
    void LogAdEvent(engine::AdType adType);
    /// Same as `AdaptCameraForAndroid`.
    void AdaptCameraToDevice();
    /// Fits the main camera's vertical field of view to the screen's aspect ratio.
    void AdaptCameraForAndroid();
    void ToggleSameSession(bool sessionStatus) { isSameSession_ = sessionStatus; }

    /// Start-up: the social SDK, analytics, then the move to the main scene.
    void start() override;
    /// Stores "first_game" = 0; the registration stays.
    void onApplicationQuit() override;

private:
    engine::Sequence SceneTransition();

    bool isSameSession_ = false;
};
