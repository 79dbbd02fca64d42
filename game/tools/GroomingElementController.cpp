/*
 * Runs the tool side of a pet's grooming session, from the start of each step to its finish. A
 * step change hides the old tool, binds the new one to the current pet, puts it at its starting
 * point and redraws the bar and stage icons. Between step changes, pointer input in the frame
 * update starts, moves or stops the current tool, whose animator does the actual work on the pet.
 * The current tool and the two spline parameters are the state these paths share, so the code that
 * starts and moves a tool relies on its caller having checked that one is set.
 */
#include "game/tools/GroomingElementController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/math/MathUtils.h"
#include "engine/render/Screen.h"
#include "engine/ui/UIRect.h"
#include "game/actors/PetController.h"
#include "game/actors/PetsManager.h"
#include "game/core/GameManager.h"
#include "game/levels/LevelsManager.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/EffectsManager.h"
#include "game/presentation/MenuManager.h"
#include "game/tools/GroomingElementAnimator.h"
#include "game/tools/PaintingManager.h"

#include <algorithm>
#include <fmt/format.h>
#include <glm/geometric.hpp>

namespace {

constexpr float kMinShownProgress = 0.15f;
constexpr float kCompletedProgress = 0.95f;
constexpr float kGroomingUIHideDelay = 1.0f;
// Spline parameters for a fresh step: halfway along the horizontal spline, a fifth of the way
// along the vertical one.
constexpr float kStartX = 0.5f;
constexpr float kStartY = 0.2f;

// The completed flag is recorded even for a stage that has no image, so the state list stays
// correct without its picture.
void setIcon(GroomingUIStateModel& state, bool completed, const engine::Sprite& icon) {
    state.isCompleted = completed;
    if (state.uiImage) {
        state.uiImage->sprite = icon;
    }
}

// Null when no pet is current or its model has no controller; callers must check.
PetController* currentPet() {
    const auto& pet = PetsManager::instance()->currentPetModel;
    return pet ? pet->petController.get() : nullptr;
}

} // namespace

void GroomingElementController::Init() {
    persistOnSceneLoad = false;
    MonoSingleton::Init();
}

void GroomingElementController::awake() {
    screenWidth = static_cast<float>(engine::Screen::width());
    InitGroomingElements();
}

// Rebuilds the list from the configured templates. Each entry is a copy of its configured model
// with the object swapped for the new instance, so the configured list keeps pointing at the
// templates. A tool without an animator is still kept, which is why later code tests the animator
// and the movable transform before use.
void GroomingElementController::InitGroomingElements() {
    spawnedGroomingElements.clear();
    for (const GroomingElementModel& model : groomingElementModels) {
        if (!model.obj) {
            engine::Log::error(
                fmt::format("The template of grooming tool {0} is missing; the tool is left out.",
                            static_cast<int>(model.groomingElementType)));
            continue;
        }
        engine::GameObject& copy = engine::GameObject::instantiate(*model.obj, &transform());
        copy.transform().setLocalPosition(glm::vec3(0.0f));
        auto spawned = std::make_shared<GroomingElementModel>(model);
        spawned->obj = copy;
        spawned->groomingElementAnimator = copy.getComponentInChildren<GroomingElementAnimator>(true);
        if (spawned->groomingElementAnimator) {
            spawned->groomingElementTr = spawned->groomingElementAnimator->GetMovableTransform();
        }
        // Tools wait inactive until their step makes them current.
        copy.setActive(false);
        spawnedGroomingElements.push_back(std::move(spawned));
    }
}

void GroomingElementController::update() {
    if (GameManager::instance()->gameState() != GameState::Started || !currentGroomingElement) {
        return;
    }
    if (engine::Input::getMouseButtonDown(0) && !engine::Input::isPointerOverUI()) {
        // The press point becomes the reference for the drag, so the first movement is not
        // measured from where an earlier drag ended.
        previousTouchPos = glm::vec3(engine::Input::mousePosition(), 0.0f);
        StartGrooming();
        // A tap pressed and released within one frame ends its work in the same frame.
        if (engine::Input::getMouseButtonUp(0) && currentGroomingElement->groomingElementAnimator) {
            currentGroomingElement->groomingElementAnimator->ToggleAnimation(false, nullptr);
        }
    } else if (engine::Input::getMouseButton(0)) {
        MoveElement(false);
    } else if (engine::Input::getMouseButtonUp(0)) {
        if (currentGroomingElement->groomingElementAnimator) {
            currentGroomingElement->groomingElementAnimator->ToggleAnimation(false, nullptr);
        }
    }
}

void GroomingElementController::StartGrooming() {
    if (currentGroomingElement->groomingElementAnimator) {
        currentGroomingElement->groomingElementAnimator->ToggleAnimation(true, groomingTarget.get());
    }
}

// Turns the pointer's movement since the last call into a step along both splines. Needs a current
// tool.
void GroomingElementController::MoveElement(bool isInit) {
    const GroomingElementType type = currentGroomingElement->groomingElementType;
    // Scissors and brush are placed on the pet by their own pointer ray while they work, so
    // dragging must not move them here. The brush is let through once, at preparation, to get a
    // starting pose; the scissors not even then.
    if (type == GroomingElementType::Scissors || (type == GroomingElementType::Brush && !isInit)) {
        return;
    }
    if (!currentMovementSpline_Horizontal) {
        engine::Log::error("Current horizontal movement spline not set!");
        return;
    }
    if (!currentMovementSpline_Vertical) {
        engine::Log::error("Current vertical movement spline not set!");
        return;
    }
    const glm::vec3 touchPos(engine::Input::mousePosition(), 0.0f);
    glm::vec3 d = touchPos - previousTouchPos;
    // Both axes are divided by the width, so the drag direction is not distorted by the screen's
    // shape.
    d.x /= screenWidth;
    d.y /= screenWidth;
    // Only the direction survives, so the tool's speed does not depend on how fast the pointer
    // moves. A drag of (30, 40) pixels becomes (0.6, 0.8); with a frame time of 0.02 and
    // sensitivity 1, the parameters grow by 0.012 and 0.016. The length test keeps a resting
    // pointer from normalising a zero vector.
    d = glm::length(d) > 0.00001f ? glm::normalize(d) : glm::vec3(0.0f);
    const float step = engine::Time::deltaTime() * touchSensivity;
    xDeltaT = std::clamp(xDeltaT + d.x * step, 0.0f, 1.0f);
    yDeltaT = std::clamp(yDeltaT + d.y * step, 0.0f, 1.0f);
    const engine::SplineSample h = currentMovementSpline_Horizontal->sample(xDeltaT);
    const engine::SplineSample v = currentMovementSpline_Vertical->sample(yDeltaT);
    if (currentGroomingElement->groomingElementTr) {
        // The horizontal spline gives x, z and the rotation; the vertical spline contributes only
        // the height. The base rotation is applied first, then the spline's.
        currentGroomingElement->groomingElementTr->setPositionAndRotation(
            {h.position.x, v.position.y, h.position.z}, h.rotation * lastRot);
    }
    previousTouchPos = touchPos;
}

void GroomingElementController::PrepareGroomingElement() {
    if (shouldResetDelta) {
        shouldResetDelta = false;
        xDeltaT = kStartX;
        yDeltaT = kStartY;
        lastRot = engine::quatFromEuler(currentGroomingElement->initGroomingElementRot);
    }
    MoveElement(true);
}

void GroomingElementController::SetMovementSpline() {
    // When the level has no splines for this tool, the ones already set stay in use.
    const auto splines =
        LevelsManager::instance()->GetCurrentLevelsMovingSpline(currentGroomingElement->groomingElementType);
    if (splines) {
        currentMovementSpline_Horizontal = splines->movementSpline_Horizontal;
        currentMovementSpline_Vertical = splines->movementSpline_Vertical;
    }
}

// The pointer to the tool is kept after hiding, so its progress can still be read. Clean-up comes
// first, while the object is still active.
void GroomingElementController::HideCurrentElement() {
    if (!currentGroomingElement) {
        return;
    }
    if (currentGroomingElement->groomingElementAnimator) {
        currentGroomingElement->groomingElementAnimator->CleanUpElement();
    }
    if (currentGroomingElement->obj) {
        currentGroomingElement->obj->setActive(false);
    }
}

// The old tool must be hidden before the pointer changes, as hiding acts on the current one. If no
// tool has the requested type, the old one is shown again and set up for the new step.
void GroomingElementController::ToggleGroomingElement(GroomingElementType nextType) {
    HideCurrentElement();
    const auto next =
        std::find_if(spawnedGroomingElements.begin(), spawnedGroomingElements.end(),
                     [nextType](const auto& model) { return model->groomingElementType == nextType; });
    if (next != spawnedGroomingElements.end()) {
        currentGroomingElement = *next;
    }
    PetController* pet = currentPet();
    groomingTarget = pet ? &pet->transform() : nullptr;
    if (!currentGroomingElement) {
        return;
    }
    // Cleared for the new step, otherwise its completion effect would be held back by the previous
    // step's.
    currentGroomCompleted = false;
    if (currentGroomingElement->obj) {
        currentGroomingElement->obj->setActive(true);
    }
    if (currentGroomingElement->groomingElementAnimator) {
        currentGroomingElement->groomingElementAnimator->InitElement(
            LevelsManager::instance()->GetProgressTargetForProcess(nextType));
    }
    // The reset flag and the splines must both be set before preparation, which reads them to
    // place the tool.
    shouldResetDelta = true;
    SetMovementSpline();
    PrepareGroomingElement();
    UpdateGroomingProgress(0.0f);
    // The type's numeric value doubles as the icon index. For value 2, icons 0 and 1 show as
    // completed, 2 as current and 3 as not yet reached.
    const int current = static_cast<int>(nextType);
    const auto& petModel = PetsManager::instance()->currentPetModel;
    for (int i = 0; i < static_cast<int>(groomingUIStateModels.size()); ++i) {
        GroomingUIStateModel& state = groomingUIStateModels[i];
        setIcon(state, i < current,
                i < current    ? completedStateIcon
                : i == current ? currentStateIcon
                               : defaultStateIcon);
        // The row shows only the steps this pet goes through.
        if (petModel && state.uiImage) {
            const bool needed =
                std::find(petModel->groomingProcesses.begin(), petModel->groomingProcesses.end(),
                          static_cast<GroomingElementType>(i)) != petModel->groomingProcesses.end();
            state.uiImage->gameObject().setActive(needed);
        }
    }
    // Runs after the visibility changes above, because the layout counts only active icons.
    LayOutStageIcons();
    MenuManager::instance()->ToggleTutorialState(true);
}

void GroomingElementController::LayOutStageIcons() {
    const auto rectOf = [](const GroomingUIStateModel& state) -> engine::UIRect* {
        return state.uiImage ? state.uiImage->getComponent<engine::UIRect>() : nullptr;
    };
    // The full row's centres are remembered because the layout below overwrites the anchors;
    // reading them again later would measure an already shifted row. They are taken anew only if
    // the number of stages changes. An icon without a rectangle still gets an entry, keeping the
    // count equal.
    if (stageIconSlots.size() != groomingUIStateModels.size()) {
        stageIconSlots.clear();
        for (const GroomingUIStateModel& state : groomingUIStateModels) {
            const engine::UIRect* rect = rectOf(state);
            stageIconSlots.push_back(rect ? (rect->anchorMin.x + rect->anchorMax.x) * 0.5f : 0.0f);
        }
    }
    // The pitch divides by the slot count minus one, so a single slot would divide by zero.
    if (stageIconSlots.size() < 2) {
        return;
    }
    std::vector<engine::UIRect*> shownIcons;
    for (const GroomingUIStateModel& state : groomingUIStateModels) {
        if (engine::UIRect* rect = rectOf(state); rect && rect->gameObject().activeSelf()) {
            shownIcons.push_back(rect);
        }
    }
    if (shownIcons.empty()) {
        return;
    }
    const float pitch =
        (stageIconSlots.back() - stageIconSlots.front()) / static_cast<float>(stageIconSlots.size() - 1);
    const float middle = (stageIconSlots.front() + stageIconSlots.back()) * 0.5f;
    // With slots at 0.2, 0.4, 0.6 and 0.8 the pitch is 0.2 and the middle 0.5. Three shown icons
    // then start at 0.3 and land on 0.3, 0.5 and 0.7.
    const float first = middle - pitch * static_cast<float>(shownIcons.size() - 1) * 0.5f;
    for (std::size_t i = 0; i < shownIcons.size(); ++i) {
        engine::UIRect& rect = *shownIcons[i];
        // Measured before the anchors are written, so each icon keeps its width.
        const float halfSpan = (rect.anchorMax.x - rect.anchorMin.x) * 0.5f;
        const float centre = first + pitch * static_cast<float>(i);
        rect.anchorMin.x = centre - halfSpan;
        rect.anchorMax.x = centre + halfSpan;
    }
}

void GroomingElementController::UpdateGroomingProgress(float progress) {
    if (progressBar) {
        progressBar->setValue(std::clamp(progress, kMinShownProgress, 1.0f));
    }
    // Tests the raw progress, not the clamped bar value. Exactly 0.95 does not count yet, and the
    // flag stops later reports in the same step from repeating the effect.
    if (progress > kCompletedProgress && !currentGroomCompleted) {
        const auto& anchor = CameraController::instance()->frontFXTr;
        EffectsManager::instance()->RequestEffect(EffectType::GroomingStepCompleted,
                                                  anchor ? anchor->position() : glm::vec3(0.0f),
                                                  glm::vec3(0.0f), nullptr);
        currentGroomCompleted = true;
    }
}

void GroomingElementController::FinishGrooming() {
    if (GameManager::instance()->gameState() != GameState::Started) {
        return;
    }
    HideCurrentElement();
    for (GroomingUIStateModel& state : groomingUIStateModels) {
        // Every stage is marked, including those hidden because this pet skips them.
        setIcon(state, true, completedStateIcon);
    }
    if (PetController* pet = currentPet()) {
        pet->PetFinishedGrooming();
    }
    PaintingManager::instance()->TogglePaintMode(false);
    // The delay leaves the fully completed icon row on screen for a moment before the UI closes.
    invoke(
        "DeactivateGroomingUI", [this] { DeactivateGroomingUI(); }, kGroomingUIHideDelay);
}

void GroomingElementController::DeactivateGroomingUI() {
    MenuManager::instance()->ToggleGroomingProcessUI(false);
}

float GroomingElementController::GetLastElementGroomingProgress() {
    return currentGroomingElement && currentGroomingElement->groomingElementAnimator
               ? currentGroomingElement->groomingElementAnimator->GetGroomingProgress()
               : 0.0f;
}

// Covers every created tool, not just the current one, since earlier steps leave per-pet state in
// theirs. The current tool stays selected but hidden until the next step change activates one.
void GroomingElementController::ResetGroomingElements() {
    for (const auto& model : spawnedGroomingElements) {
        if (model->groomingElementAnimator) {
            model->groomingElementAnimator->ResetElement();
        }
        if (model->obj) {
            model->obj->setActive(false);
        }
    }
}
