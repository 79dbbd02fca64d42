/*
 * Leads a pet through its list of grooming steps and averages the progress reached.
 * `SetupGroomingSteps` loads the list and enters step 0; `MoveToNextGroomingProcess` then advances
 * through `SetGroomingStep`, which either runs `StepSwitch` or, past the last step, reports the
 * score to the levels manager. `StepSwitch` swaps the scene part, chair, camera and tool.
 * `currentGroomingStep` ties the sequences together: `Puddle` runs only while it is `Wash`.
 */
#include "game/levels/LevelController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Time.h"
#include "engine/math/MathUtils.h"
#include "game/actors/PetController.h"
#include "game/actors/PetsManager.h"
#include "game/levels/GroomingTools.h"
#include "game/levels/LevelsManager.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/MenuManager.h"

#include <algorithm>

namespace {

ScenePosType scenePositionOf(GroomingElementType step) {
    switch (step) {
    case GroomingElementType::Wash:
        return ScenePosType::Washing;
    case GroomingElementType::Dry:
        return ScenePosType::Drying;
    case GroomingElementType::Scissors:
        return ScenePosType::Grooming;
    case GroomingElementType::Brush:
        return ScenePosType::Painting;
    }
    // Reached by a value outside the four cases. Without a default label, compilers can warn about
    // an enumerator that has no case.
    return ScenePosType::Default;
}

} // namespace

void LevelController::awake() {
    if (washingPuddleTr) {
        washingPuddleTr->gameObject().setActive(false);
    }
}

void LevelController::SetupGroomingSteps(int petID) {
    // A pet without a known list gets an empty one, so step 0 is already past the end and the
    // grooming finishes at once.
    groomingProcesses =
        PetsManager::instance()->GetGroomingProcesses(petID).value_or(std::vector<GroomingElementType>{});
    SetGroomingStep(0);
}

void LevelController::SetGroomingStep(int stepIndex) {
    GroomingTools* tools = GroomingTools::find();
    // From index 1 on, the tool still current belongs to the step just finished. Its progress is
    // added before the end check, so the last step counts too.
    if (stepIndex > 0 && tools) {
        totalGroomingScore += tools->GetLastElementGroomingProgress();
    }
    currentPetModel = PetsManager::instance()->currentPetModel;
    // With three steps, indexes 0 to 2 are played and 3 ends the grooming.
    if (stepIndex >= static_cast<int>(groomingProcesses.size())) {
        if (currentPetModel && currentPetModel->petController) {
            currentPetModel->petController->DeattachedFromGroomingChair();
        }
        if (tools) {
            tools->FinishGrooming();
        }
        LevelsManager::instance()->FinishedAllGroomingSteps(GetGroomingScore());
        return;
    }
    // Keeps two switches from running at once; `StepSwitch` clears the flag on its last line.
    if (!isSwitchingGroomingStep) {
        isSwitchingGroomingStep = true;
        engine::Scheduler::run(*this, StepSwitch(stepIndex));
    }
}

engine::Sequence LevelController::StepSwitch(int stepIndex) {
    // Set before the wait, so a puddle loop left from `Wash` ends on its next pass when another
    // step follows.
    currentGroomingStep = groomingProcesses[stepIndex];
    if (stepIndex > 0) {
        MenuManager::instance()->ShowTransitionOverlay();
        co_await engine::waitSeconds(0.4f);
    }
    // Taken after the wait, so no raw pointer is held while the sequence is suspended and the pet
    // could go away.
    PetController* pet = currentPetModel ? currentPetModel->petController.get() : nullptr;
    if (pet) {
        pet->DeattachedFromGroomingChair();
    }
    for (const GroomingSceneModel& part : groomingSceneModels) {
        const bool matches = part.groomingType == currentGroomingStep;
        if (part.sceneHolder) {
            part.sceneHolder->setActive(matches);
        }
        if (!matches) {
            continue;
        }
        // A part without a chair clears the reference, which turns `RotateGroomingChair` into a
        // no-op for that step.
        currentGroomingChairTr = part.groomingChairTr;
        if (currentGroomingChairTr) {
            // Undoes any turning by the player before the pet is attached again. At step 0 the pet
            // is not attached here.
            currentGroomingChairTr->setLocalEulerAngles(glm::vec3(0.0f, 130.0f, 0.0f));
            if (stepIndex > 0 && pet) {
                pet->SetGroomingPivot();
            }
        }
    }
    CameraController::instance()->TransitionCameraToPos(scenePositionOf(currentGroomingStep));
    if (currentGroomingStep == GroomingElementType::Wash) {
        // An older loop may still be running if `Wash` comes round again; two loops would lower
        // `puddleT` twice per frame.
        engine::Scheduler::stop(puddleCor);
        puddleCor = engine::Scheduler::run(*this, Puddle());
    }
    MenuManager::instance()->TogglePhaseDoneButtonState(false);
    if (GroomingTools* tools = GroomingTools::find()) {
        tools->ToggleGroomingElement(currentGroomingStep);
    }
    isSwitchingGroomingStep = false;
}

// Maps `puddleT` from 0..1 to a height between `minPuddleYPos` and `maxPuddleYPos`; with limits 0
// and 0.4, 0.25 gives 0.1. The level sinks each frame while `IsWashingPet` raises it, so it climbs
// only if the rise outpaces the fall.
engine::Sequence LevelController::Puddle() {
    if (!washingPuddleTr) {
        co_return;
    }
    washingPuddleTr->gameObject().setActive(true);
    const glm::vec3 start = washingPuddleTr->localPosition();
    const glm::vec3 lo{start.x, minPuddleYPos, start.z};
    const glm::vec3 hi{start.x, maxPuddleYPos, start.z};
    while (currentGroomingStep == GroomingElementType::Wash) {
        // The puddle may have been destroyed during the wait for the next frame, so the reference
        // is tested again.
        if (!washingPuddleTr) {
            co_return;
        }
        // The clamp absorbs the small overshoot that a frame's step can leave below 0 or above 1.
        washingPuddleTr->setLocalPosition(lo + (hi - lo) * std::clamp(puddleT, 0.0f, 1.0f));
        if (puddleT > 0.0f) {
            puddleT -= engine::Time::deltaTime() * puddleFallSpeed;
        }
        co_await engine::nextFrame();
    }
    if (washingPuddleTr) {
        washingPuddleTr->gameObject().setActive(false);
    }
}

void LevelController::MoveToNextGroomingProcess() {
    const auto found = std::find(groomingProcesses.begin(), groomingProcesses.end(), currentGroomingStep);
    // With Wash, Dry, Brush and Dry current, the position is 1 and step 2 follows. A current step
    // not in the list gives -1, so the list starts from 0. Steps must be distinct, as the search
    // stops at the first match.
    const int position =
        found == groomingProcesses.end() ? -1 : static_cast<int>(found - groomingProcesses.begin());
    SetGroomingStep(position + 1);
}

float LevelController::GetGroomingScore() const {
    // Also guards the division against an empty list. Otherwise progress of 0.9, 0.6 and 0.9 gives
    // 2.4 / 3 = 0.8.
    if (totalGroomingScore < 0.01f || groomingProcesses.empty()) {
        return 0.0f;
    }
    return totalGroomingScore / static_cast<float>(groomingProcesses.size());
}

std::optional<MovementSplineModel> LevelController::GetMovementSpline(GroomingElementType type) const {
    const auto found = std::find_if(movementSplineModels.begin(), movementSplineModels.end(),
                                    [type](const MovementSplineModel& m) { return m.groomingType == type; });
    return found == movementSplineModels.end() ? std::nullopt : std::optional(*found);
}

float LevelController::GetTargetProgress(GroomingElementType type) const {
    const auto found = std::find_if(groomingSceneModels.begin(), groomingSceneModels.end(),
                                    [type](const GroomingSceneModel& m) { return m.groomingType == type; });
    // A step without a scene part yields 0, which callers cannot tell from a part whose target is
    // 0.
    return found == groomingSceneModels.end() ? 0.0f : found->groomingProgressTarget;
}

void LevelController::IsWashingPet() {
    if (puddleT < 1.0f) {
        // Adds one frame's share per call, so it fits one call per frame of washing.
        puddleT += engine::Time::deltaTime() * puddleRiseSpeed;
    }
}

void LevelController::RotateGroomingChair(bool right) {
    if (currentGroomingChairTr) {
        // Turns by a fixed amount per call, without frame time, so the pace follows how often it
        // is called.
        currentGroomingChairTr->rotate(rotatingDir * rotatingSpeed * (right ? 1.0f : -1.0f));
    }
}
