#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "engine/core/SequenceRunner.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "game/core/MonoSingleton.h"
#include "game/presentation/CameraScenePosition.h"
#include "game/presentation/ScenePosType.h"
#include "game/presentation/WorldBoundaries.h"

#include <glm/vec3.hpp>
#include <vector>

/// The main camera's controller: flies between the fixed scene positions, follows a target with a
/// spring, and runs the start-of-game countdown flight. `frontFXTr` anchors screen-filling effects.
class CameraController : public MonoSingleton<CameraController> {
public:
    /// Followed transform; the follow runs only with one.
    engine::Ref<engine::Transform> target;
    /// Configured follow offset.
    glm::vec3 cameraOffset{0.0f};
    /// Offset in use (`cameraOffset` at creation).
    glm::vec3 curOffset{0.0f};
    /// Smoothing time (seconds) of the follow.
    float smoothFactor = 0.5f;
    /// Smoothing time (seconds) of the offset update.
    float cameraSmoothFactor = 0.5f;
    /// Velocities the two smoothings carry between calls.
    glm::vec3 followVel{0.0f};
    glm::vec3 offsetVel{0.0f};
    /// Turn to the target after each follow step.
    bool lookAtTarget = false;
    /// Follow only after per-frame logic, never in the physics step.
    bool onlyOnLate = false;
    /// Also moves the follow to after per-frame logic.
    bool didFinish = false;
    /// Clamp box of the follow goal.
    WorldBoundaries moveBoundaries;
    /// Camera pose at the start and the end of the countdown flight (Euler degrees).
    glm::vec3 startInitPos{0.0f};
    glm::vec3 startEndPos{0.0f};
    glm::vec3 startInitRot{0.0f};
    glm::vec3 startEndRot{0.0f};
    /// Countdown length in seconds.
    int waitTime = 3;
    /// Whether the countdown counts and flies, or jumps straight to the end pose.
    bool hasCountdown = true;
    /// Shows the countdown numbers and "GO!".
    engine::Ref<engine::Text> countDownText;
    /// The countdown once started; it never starts twice.
    engine::SequenceHandle countDownCor;
    /// The scene positions.
    std::vector<CameraScenePosition> cameraScenePositions;
    /// Inverse of a transition's duration (per second).
    float cameraTransitionSpeed = 1.0f;
    /// True while a transition runs.
    bool isCameraTransitioning = false;
    /// Effect anchor in front of the lens.
    engine::Ref<engine::Transform> frontFXTr;

    /// Flies to the first scene position of `_scenePosType` with an ease-in; ignored during a flight or
    /// without such a position.
    void TransitionCameraToPos(ScenePosType _scenePosType);
    engine::Ref<engine::Transform> GetFrontFXTr() const { return frontFXTr; }
    void SetTarget(engine::Transform* _target) { target = _target; }
    /// Uses `newOffset`; with `isInit` also places the camera there, clamped to the box.
    void SetCurrentOffset(const glm::vec3& newOffset, bool isInit);
    /// Moves `curOffset` toward `cameraOffset` with the spring, by one frame.
    void UpdateOffset();
    /// Shows the play panel and starts the countdown flight, which then starts the game.
    void StartCountDown();

    void Init() override;
    /// Takes `cameraOffset` as the offset in use (replaces the base creation step).
    void awake() override;
    void fixedUpdate() override;
    void lateUpdate() override;

private:
    void FollowStep(float deltaTime);
    glm::vec3 Clamped(const glm::vec3& goal) const;
    void ShowCount(int n);
    engine::Sequence Transition(CameraScenePosition position);
    engine::Sequence CountDown();
};
