/*
 * Moves one camera transform by scene flights, by following a target and by the start countdown.
 * The flights and the countdown are sequences that write the pose once per frame and resume on the
 * next. Following shares a single step between the physics and late updates, and the flags
 * `onlyOnLate` and `didFinish` decide which of the two may run it. The countdown ends by starting
 * the game, the state that the follow waits for.
 */
#include "game/presentation/CameraController.h"

#include "engine/core/Scheduler.h"
#include "engine/core/Time.h"
#include "engine/math/MathUtils.h"
#include "game/core/GameManager.h"
#include "game/presentation/MenuManager.h"

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/gtc/constants.hpp>
#include <string>

namespace {
constexpr float kShowGoFor = 0.5f;
constexpr float kAfterCountDown = 3.0f;
} // namespace

void CameraController::Init() {
    // Cleared before the base step runs, so that step already finds it false.
    persistOnSceneLoad = false;
    MonoSingleton::Init();
}

void CameraController::awake() {
    curOffset = cameraOffset;
}

void CameraController::TransitionCameraToPos(ScenePosType _scenePosType) {
    if (isCameraTransitioning) {
        return;
    }
    const auto found =
        std::find_if(cameraScenePositions.begin(), cameraScenePositions.end(),
                     [&](const CameraScenePosition& p) { return p.scenePosType == _scenePosType; });
    if (found == cameraScenePositions.end()) {
        return;
    }
    // Set before the sequence starts, so a second request in the same frame is already turned
    // away.
    isCameraTransitioning = true;
    engine::Scheduler::run(*this, Transition(*found));
}

// The position is taken by value because the sequence outlives the call, and a reference into
// `cameraScenePositions` could dangle if the list changed during the flight.
engine::Sequence CameraController::Transition(CameraScenePosition position) {
    engine::Transform& camera = transform();
    const glm::vec3 startPosition = camera.position();
    const glm::quat startRotation = camera.rotation();
    const glm::quat endRotation = engine::quatFromEuler(position.rot);
    float t = 0.0f;
    while (t < 1.0f) {
        // A speed of 2 gives a flight of half a second. Halfway, at t = 0.5, e is 1 - cos(45°),
        // about 0.29, so less than a third of the path is covered.
        t += engine::Time::deltaTime() * cameraTransitionSpeed;
        // Ease-in: slow start, fast arrival.
        const float e = 1.0f - std::cos(std::min(t, 1.0f) * glm::half_pi<float>());
        camera.setPositionAndRotation(startPosition + (position.pos - startPosition) * e,
                                      engine::nlerp(startRotation, endRotation, e));
        co_await engine::nextFrame();
    }
    // Lands on the exact pose, free of rounding in the eased blend.
    camera.setPositionAndRotation(position.pos, endRotation);
    isCameraTransitioning = false;
}

void CameraController::fixedUpdate() {
    // This test and the one in `lateUpdate` exclude each other on the two flags, so the shared
    // velocity is not advanced by both with the same settings. Only this path also follows in
    // `GameFinished`.
    if (!target || onlyOnLate || didFinish) {
        return;
    }
    const GameState state = GameManager::instance()->gameState();
    if (state == GameState::Started || state == GameState::GameFinished) {
        FollowStep(engine::Time::fixedDeltaTime());
    }
}

void CameraController::lateUpdate() {
    if (target && (onlyOnLate || didFinish) && GameManager::instance()->gameState() == GameState::Started) {
        FollowStep(engine::Time::deltaTime());
    }
}

glm::vec3 CameraController::Clamped(const glm::vec3& goal) const {
    const WorldBoundaries& box = moveBoundaries;
    return glm::clamp(goal, glm::vec3(box.xMin, box.yMin, box.zMin), glm::vec3(box.xMax, box.yMax, box.zMax));
}

void CameraController::FollowStep(float deltaTime) {
    engine::Transform& camera = transform();
    // The goal is clamped, not the camera, so a camera outside the box glides into it instead of
    // jumping.
    const glm::vec3 goal = Clamped(target->position() + curOffset);
    camera.setPosition(engine::smoothDamp(camera.position(), goal, followVel, smoothFactor, deltaTime));
    if (lookAtTarget) {
        camera.lookAt(*target);
    }
}

// Changes only the offset; the camera reacts at its next follow step. It advances by the frame
// time, so it is meant to be called once per frame.
void CameraController::UpdateOffset() {
    curOffset =
        engine::smoothDamp(curOffset, cameraOffset, offsetVel, cameraSmoothFactor, engine::Time::deltaTime());
}

void CameraController::SetCurrentOffset(const glm::vec3& newOffset, bool isInit) {
    curOffset = newOffset;
    if (isInit) {
        transform().setPosition(Clamped(newOffset));
    }
}

void CameraController::StartCountDown() {
    if (countDownCor) {
        return;
    }
    MenuManager::instance()->TogglePanel(PanelType::GamePlay, true);
    countDownCor = startSequence(CountDown());
}

void CameraController::ShowCount(int n) {
    if (countDownText) {
        countDownText->text = std::to_string(n);
    }
}

engine::Sequence CameraController::CountDown() {
    engine::Transform& camera = transform();
    if (hasCountdown && waitTime > 0) {
        int n = waitTime;
        ShowCount(n);
        if (countDownText) {
            countDownText->gameObject().setActive(true);
        }
        float t = 0.0f;
        float a = 0.0f;
        // With `waitTime` 3 the speed is 1/3 per second, so k reaches 1 after about three seconds,
        // while the number drops by one whenever `a` has gathered a full second.
        const float speed = 1.0f / static_cast<float>(waitTime);
        while (t < 1.0f) {
            const float deltaTime = engine::Time::deltaTime();
            t += deltaTime * speed;
            const float k = std::clamp(t, 0.0f, 1.0f);
            camera.setPosition(glm::mix(startInitPos, startEndPos, k));
            camera.setEulerAngles(glm::mix(startInitRot, startEndRot, k));
            a += deltaTime;
            if (a >= 1.0f) {
                --n;
                a = 0.0f;
                ShowCount(n);
            }
            co_await engine::nextFrame();
        }
        if (countDownText) {
            countDownText->text = "GO!";
        }
    }
    // Both cases meet here: without a countdown this is the jump to the end pose, and the game
    // starts either way.
    camera.setPosition(startEndPos);
    camera.setEulerAngles(startEndRot);
    GameManager::instance()->StartGame(false);
    co_await engine::waitSeconds(kShowGoFor);
    if (countDownText) {
        countDownText->gameObject().setActive(false);
    }
    co_await engine::waitSeconds(kAfterCountDown);
}
