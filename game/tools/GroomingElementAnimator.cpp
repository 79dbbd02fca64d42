/*
 * Runs one grooming tool through a step: InitElement readies the pet, ToggleAnimation starts and
 * pauses work, and ResetElement clears the state for the next step. Washing and drying advance
 * through OnPetContact, while scissors and brush run frame-by-frame sequences that place the tool
 * under the pointer with PlaceOnPet. All four meet in ContactStep, which computes the shared
 * groomingProgress and reports it to the controller. InitElement has to come before any contact,
 * because it sets the time that progress is divided by.
 */
#include "game/tools/GroomingElementAnimator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/math/MathUtils.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/actors/PetController.h"
#include "game/actors/PetsManager.h"
#include "game/core/TextResources.h"
#include "game/levels/LevelsManager.h"
#include "game/presentation/EffectsManager.h"
#include "game/presentation/MenuManager.h"
#include "game/tools/GroomingElementController.h"
#include "game/tools/PaintingManager.h"
#include "game/tools/ShaveController.h"

#include <algorithm>
#include <cctype>
#include <fmt/format.h>
#include <glm/geometric.hpp>

namespace {

constexpr float kWorkingEffectReturnDelay = 1.0f;
constexpr float kSoapReturnDelay = 10.0f;

// An empty text counts as blank too. The characters are taken as unsigned because isspace is
// undefined for negative values.
bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

} // namespace

void GroomingElementAnimator::awake() {
    mainCam = engine::Camera::main();
    animator = gameObject().getComponentInChildren<engine::Animator>(true);
    // Decides the path in ToggleAnimation: a tool with a parameter name is driven by its animator,
    // the others by effects and sequences.
    hasAnim = !isBlank(parameterName);
    if (hasAnim) {
        HASH_TRIGGER = engine::animatorHash(parameterName);
    }
    if (groomingElementType == GroomingElementType::Brush) {
        // The handler holds a checked reference instead of a bare pointer, so a colour change that
        // arrives after the tool is gone does nothing.
        PaintingManager::instance()->paintingColorChanged.subscribe(
            [self = engine::Ref<GroomingElementAnimator>(this)](glm::vec4 colour) {
                if (self) {
                    self->ChangePaintingColor(colour);
                }
            });
    }
}

void GroomingElementAnimator::start() {
    effectsManager = EffectsManager::instance();
    groomingElementController = GroomingElementController::instance();
}

// Looks the manager up on demand, so calls made before start() has filled the field work as well.
EffectsManager& GroomingElementAnimator::Effects() {
    if (!effectsManager) {
        effectsManager = EffectsManager::instance();
    }
    return *effectsManager;
}

GroomingElementController& GroomingElementAnimator::Controller() {
    if (!groomingElementController) {
        groomingElementController = GroomingElementController::instance();
    }
    return *groomingElementController;
}

// Null before InitElement and after ResetElement, so callers test the result.
PetController* GroomingElementAnimator::CurrentPet() const {
    return currentPetModel ? currentPetModel->petController.get() : nullptr;
}

void GroomingElementAnimator::InitElement(float groomingTimeTarget) {
    currentPetModel = PetsManager::instance()->currentPetModel;
    PetController* pet = CurrentPet();
    switch (groomingElementType) {
    case GroomingElementType::Wash:
        if (currentPetModel) {
            // Picks the bubble effect that belongs to the pet; an id outside 0 to 2 keeps the type
            // set before.
            switch (currentPetModel->petID) {
            case 0:
                soapBubblesType = EffectType::WashingSoapBubbles;
                break;
            case 1:
                soapBubblesType = EffectType::WashingSoapBubbles_Elephant;
                break;
            case 2:
                soapBubblesType = EffectType::WashingSoapBubbles_Panther;
                break;
            default:
                break;
            }
        }
        break;
    case GroomingElementType::Dry:
        if (pet) {
            pet->SwitchToDrying();
        }
        break;
    case GroomingElementType::Scissors:
        if (pet) {
            pet->SwitchToShaving();
        }
        break;
    case GroomingElementType::Brush:
        if (pet) {
            pet->SwitchToPainting();
        }
        PaintingManager::instance()->TogglePaintMode(true);
        break;
    }
    // Working seconds for full progress: with 20, five seconds of work give 0.25.
    maxGroomingTime = groomingTimeTarget;
}

void GroomingElementAnimator::ToggleAnimation(bool shouldPlay, engine::Transform* groomTarget) {
    playingAnim = shouldPlay;
    if (shouldPlay) {
        groomingTime = engine::Time::time();
    } else {
        // Saves the progress reached so the next stretch adds to it. With a target of 10 seconds,
        // 3 seconds of work save 0.3, and 2 more after a pause lead to 0.5.
        previousGroomingProgress = groomingProgress;
    }
    // What is taken from the pet needs a target and a pet (a reset tool has none until its next step).
    PetController* pet = groomTarget ? CurrentPet() : nullptr;
    if (hasAnim) {
        ToggleAnimatedWork(pet);
    } else {
        if (hosePumpController) {
            hosePumpController->setUpdate(playingAnim);
        }
        if (shouldPlay) {
            StartWork(pet);
        } else {
            StopWork();
        }
    }
    currentGroomTarget = groomTarget;
}

void GroomingElementAnimator::ToggleAnimatedWork(PetController* pet) {
    if (animator) {
        animator->setBool(HASH_TRIGGER, playingAnim);
    }
    if (groomingElementType != GroomingElementType::Scissors) {
        return;
    }
    // Fetched once and kept until ResetElement, which makes the next step take it from its own
    // pet.
    if (playingAnim && pet && !petShaveController) {
        petShaveController = pet->shaveController;
    }
    // Clearing the flag lets the running sequence end at its next check; setting it only when it
    // was clear prevents a second sequence beside the first.
    if (!playingAnim) {
        isCuttingWool = false;
    } else if (!isCuttingWool) {
        isCuttingWool = true;
        startSequence(CuttingSequence());
    }
}

void GroomingElementAnimator::StartWork(PetController* pet) {
    EffectType effect = EffectType::Confetti;
    switch (groomingElementType) {
    case GroomingElementType::Wash:
        effect = EffectType::WashingWater;
        break;
    case GroomingElementType::Dry:
        if (pet && !petsFurRenderer) {
            petsFurRenderer = pet->GetFurRenderer(GroomingElementType::Dry);
        }
        // Each start begins at the weakest wind, and update() then builds it up.
        windT = 0.0f;
        ApplyWind();
        effect = EffectType::HairDryerWind;
        break;
    case GroomingElementType::Brush:
        if (pet && !petsPaintCanvas) {
            petsPaintCanvas = pet->GetPaintingCanvas();
        }
        if (!isPainting) {
            isPainting = true;
            startSequence(PaintingSequence());
        }
        break;
    case GroomingElementType::Scissors:
        break;
    }
    const glm::vec3 at = vfxParentTr ? vfxParentTr->position() : transform().position();
    currentGenericFXModel = Effects().RequestEffect(effect, at, glm::vec3(0.0f), vfxParentTr.get());
    if (currentGenericFXModel && currentGenericFXModel->obj) {
        // The identity rotation lines the effect up with its parent, so it points the way the tool
        // does.
        currentGenericFXModel->obj->transform().setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
}

void GroomingElementAnimator::StopWork() {
    // The working effect gets one second before it returns to the pool, whereas CleanUpElement
    // returns it at once. The field is emptied here, so the next start requests a new one.
    Effects().ReturnEffectToPool(currentGenericFXModel, kWorkingEffectReturnDelay);
    currentGenericFXModel.reset();
    switch (groomingElementType) {
    case GroomingElementType::Brush:
        isPainting = false;
        break;
    case GroomingElementType::Dry:
        // Applying zero puts the fur back to minWindStrength instead of leaving it at the last
        // strength.
        windT = 0.0f;
        ApplyWind();
        break;
    case GroomingElementType::Wash:
        // Bubbles stay on the pet for ten more seconds after the water stops.
        Effects().ReturnEffectToPool(currentSoapBubblesFXModel, kSoapReturnDelay);
        currentSoapBubblesFXModel.reset();
        break;
    case GroomingElementType::Scissors:
        break;
    }
}

// Only a working dryer needs this: it keeps aiming at its target while windT rises. With
// windIncreaseSpeed 0.5 the full wind takes two seconds; a small overshoot past 1 is clamped in
// ApplyWind.
void GroomingElementAnimator::update() {
    if (groomingElementType != GroomingElementType::Dry || !playingAnim || !currentGroomTarget) {
        return;
    }
    transform().lookAt(currentGroomTarget->position());
    if (windT < 1.0f) {
        windT += engine::Time::deltaTime() * windIncreaseSpeed;
    }
}

// Without this, a sequence that ended with the object would leave its flag set, and the next start
// would not launch a new one.
void GroomingElementAnimator::onDisable() {
    isCuttingWool = false;
    isPainting = false;
}

// Entry point for wash and dry only; scissors and brush find the pet by raycast. Contacts count
// only while the tool works and only on the pet layer.
void GroomingElementAnimator::OnPetContact(engine::Collider& other) {
    if (!playingAnim || other.gameObject().layer() != TextResources::LAYER_PET) {
        return;
    }
    if (groomingElementType == GroomingElementType::Wash) {
        Washing(other.transform());
    } else if (groomingElementType == GroomingElementType::Dry) {
        Drying(other.transform());
    }
}

void GroomingElementAnimator::ContactStep() {
    // Progress is computed from the time since work started, and contacts decide when it is
    // refreshed. Updating stops once 1 is reached, but the last step can land slightly above it,
    // which is why users of the value clamp it.
    if (groomingProgress < 1.0f) {
        groomingProgress = previousGroomingProgress + (engine::Time::time() - groomingTime) / maxGroomingTime;
    }
    // The target can lie below 1, so the step may be finished early while progress keeps rising.
    if (groomingProgress >= groomingProgressTarget) {
        MenuManager::instance()->TogglePhaseDoneButtonState(true);
    }
    Controller().UpdateGroomingProgress(groomingProgress);
}

void GroomingElementAnimator::Washing(engine::Transform& touched) {
    // Requested at the first touch of a stretch and then reused. It has no parent, so the bubbles
    // do not move with the tool.
    if (!currentSoapBubblesFXModel) {
        currentSoapBubblesFXModel =
            Effects().RequestEffect(soapBubblesType, touched.position(), touched.eulerAngles(), nullptr);
    }
    ContactStep();
    if (currentSoapBubblesFXModel) {
        // Grows the particle limit with progress: from 10 to 110 particles, half progress gives
        // 60. It runs after ContactStep so that it uses the fresh value.
        const float amount =
            static_cast<float>(minSoapParticles) + static_cast<float>(maxSoapParticles - minSoapParticles) *
                                                       std::clamp(groomingProgress, 0.0f, 1.0f);
        for (const auto& system : currentSoapBubblesFXModel->particleSystems) {
            if (system) {
                system->main.maxParticles = static_cast<int>(amount);
            }
        }
    }
    if (PetController* pet = CurrentPet()) {
        pet->WashingPetProgress(groomingProgress);
    }
    LevelsManager::instance()->TriggerWashingPet();
}

void GroomingElementAnimator::Drying(engine::Transform& touched) {
    // A dryer started without a target adopts the touched part, since update() neither aims nor
    // raises the wind without one.
    if (!currentGroomTarget) {
        currentGroomTarget = touched;
    }
    ContactStep();
    ApplyWind();
    if (PetController* pet = CurrentPet()) {
        pet->DryingPetProgress(groomingProgress);
    }
}

// Maps the controller's horizontal value to the wind direction and windT to the strength, then
// writes both into the pet's fur settings. Without a fur renderer it does nothing.
void GroomingElementAnimator::ApplyWind() {
    if (!petsFurRenderer) {
        return;
    }
    if (!petsFurWindProperties && petsFurRenderer->furRendererSettings) {
        const auto& settings = petsFurRenderer->furRendererSettings;
        // This pointer addresses the wind member but shares ownership of the whole settings
        // object, so the settings stay alive as long as it is held.
        petsFurWindProperties =
            std::shared_ptr<PlumoGroomingTool::WindProperties>(settings, &settings->windProperties);
    }
    if (!petsFurWindProperties) {
        return;
    }
    const float x = std::clamp(Controller().xDeltaT, 0.0f, 1.0f);
    const float strength =
        minWindStrength + (maxWindStrength - minWindStrength) * std::clamp(windT, 0.0f, 1.0f);
    // With directions from -30 to 30, an x of 0.75 gives 15 degrees.
    petsFurWindProperties->windDirectionDegree = minWindDir + x * (maxWindDir - minWindDir);
    petsFurWindProperties->windStrength = strength;
    petsFurWindProperties->gustFrequency = strength;
}

// Moves the tool to the pet's surface under the pointer and returns true; on a miss the tool stays
// where it was.
bool GroomingElementAnimator::PlaceOnPet(float distance, float offset) {
    if (!mainCam) {
        return false;
    }
    const engine::Ray ray = mainCam->screenPointToRay(engine::Input::mousePosition());
    const auto hit = engine::Physics::raycast(ray, distance, petLM);
    if (!hit) {
        return false;
    }
    // Callers read this hit right after a successful call, for the texture coordinate or the paint
    // position.
    shavingRayHits[0] = *hit;
    // Keeps the tool's right axis as a guide while its up axis turns to the surface normal: right
    // (1,0,0) and normal (0,1,0) give forward (0,0,1).
    const glm::vec3 forward = glm::cross(transform().right(), hit->normal);
    transform().setPositionAndRotation(hit->point + hit->normal * offset,
                                       engine::lookRotation(forward, hit->normal));
    return true;
}

engine::Sequence GroomingElementAnimator::CuttingSequence() {
    while (isCuttingWool) {
        if (engine::Input::getMouseButton(0) && PlaceOnPet(shaveDistance, scissorsPositionOffset)) {
            // Limits hair bursts to one in fxCallDelay hits: after a burst with a delay of 5, the
            // counter runs 4, 3, 2, 1, 0 and the fifth hit bursts again.
            if (--fxDelayCounter <= 0) {
                fxDelayCounter = fxCallDelay;
                Effects().RequestEffect(EffectType::CuttingHair, transform().position(),
                                        transform().eulerAngles(), nullptr);
            }
            ContactStep();
            if (petShaveController) {
                petShaveController->Shave(shavingRayHits[0].textureCoord, shaveRadius);
            }
        }
        // Waits on misses too; without a wait on every pass the loop would never give the frame
        // back.
        co_await engine::nextFrame();
    }
}

engine::Sequence GroomingElementAnimator::PaintingSequence() {
    while (isPainting) {
        // The order matters: PlaceOnPet fills the hit that paint then uses. Progress counts only
        // when paint reports success, while for the scissors a hit on the pet is enough.
        if (engine::Input::getMouseButton(0) && PlaceOnPet(paintDistance, brushPositionOffset) &&
            petsPaintCanvas && petsPaintCanvas->paint(brush, shavingRayHits[0])) {
            ContactStep();
        }
        co_await engine::nextFrame();
    }
}

void GroomingElementAnimator::ChangePaintingColor(const glm::vec4& colour) {
    brush.color = colour;
    if (brushColorDripMat) {
        brushColorDripMat->setColor(colour);
    }
}

void GroomingElementAnimator::CleanUpElement() {
    engine::Log::info(fmt::format("Clean up element: {0}", groomingElementName(groomingElementType)));
    // The working effect hangs on the tool: it would come back with the tool at its next step.
    Effects().ReturnEffectToPool(currentGenericFXModel, 0.0f);
    currentGenericFXModel.reset();
    if (groomingElementType == GroomingElementType::Scissors) {
        Effects().DeactivateAllEffectsOfType(EffectType::CuttingHair);
    } else if (groomingElementType == GroomingElementType::Wash) {
        Effects().DeactivateAllEffectsOfType(EffectType::WashingWater);
        // Bubbles already handed back by StopWork are no longer held in the field, so they are
        // cleared by type. The type must therefore still be the one used for this pet.
        Effects().DeactivateAllEffectsOfType(soapBubblesType);
        currentSoapBubblesFXModel.reset();
    }
}

void GroomingElementAnimator::ResetElement() {
    windT = 0.0f;
    groomingProgress = 0.0f;
    previousGroomingProgress = 0.0f;
    playingAnim = false;
    isPainting = false;
    isCuttingWool = false;
    // StartWork, ToggleAnimatedWork and ApplyWind fetch these only when they are empty, so
    // dropping them here keeps the next step from working on the previous pet.
    currentGroomTarget.reset();
    petsFurRenderer.reset();
    petsFurWindProperties.reset();
    petShaveController.reset();
    currentPetModel.reset();
    petsPaintCanvas.reset();
    CleanUpElement();
}
