#pragma once

#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "PlumoGroomingTool/runtime/WindProperties.h"
#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"
#include "engine/core/Transform.h"
#include "engine/paint/Brush.h"
#include "engine/paint/PaintCanvas.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/rope/HosePump.h"
#include "game/actors/PetModel.h"
#include "game/presentation/EffectModel.h"
#include "game/presentation/EffectType.h"
#include "game/tools/GroomingElementType.h"

#include <array>
#include <cstdint>
#include <glm/vec4.hpp>
#include <memory>
#include <string>

class EffectsManager;
class GroomingElementController;
class PetController;
class ShaveController;

/// The work of one grooming tool on the pet. While the player holds the pointer the tool plays; whenever
/// the playing tool touches the pet it earns progress (time in contact over the step's target time),
/// changes the pet (wet and clean, dry and wind-blown, shaved, painted), reports the progress to the
/// controller and, at `groomingProgressTarget`, shows the phase-done button. The hose and the dryer touch
/// the pet with their trigger volume; the scissors and the brush with a ray from the camera through the
/// pointer, tested once per frame while they play.
class GroomingElementAnimator : public engine::Component {
public:
    /// Which tool this is.
    GroomingElementType groomingElementType = GroomingElementType::Wash;
    /// Progress at which the phase-done button is shown.
    float groomingProgressTarget = 0.95f;
    /// The part of the tool that the controller moves; this object's transform when absent.
    engine::Ref<engine::Transform> customMovableTr;
    /// Layers the scissors' and the brush's ray can hit.
    std::uint32_t petLM = 0;
    /// The controller, fetched before the first frame.
    engine::Ref<GroomingElementController> groomingElementController;
    /// The tool's boolean animation parameter; empty or white space: no animation.
    std::string parameterName;
    /// Plays the tool's animation (fetched at creation).
    engine::Ref<engine::Animator> animator;
    /// Identifier of `parameterName`.
    std::int32_t HASH_TRIGGER = -1;
    /// True when `parameterName` names a parameter.
    bool hasAnim = false;
    /// True between press and release.
    bool playingAnim = false;
    /// Frames of scissors contact between two hair effects.
    int fxCallDelay = 10;
    /// Anchor of the tool's working effect (water jet, wind, paint).
    engine::Ref<engine::Transform> vfxParentTr;
    /// The hose's water flow, or absent.
    engine::Ref<engine::HosePump> hosePumpController;
    /// Soap particle limits at progress 0 and 1.
    int minSoapParticles = 10;
    int maxSoapParticles = 250;
    /// Countdown of the hair-effect throttle.
    int fxDelayCounter = 0;
    /// The working effect while the tool plays.
    std::shared_ptr<EffectModel> currentGenericFXModel;
    /// The soap foam on the pet.
    std::shared_ptr<EffectModel> currentSoapBubblesFXModel;
    /// Progress of this step: 0 at the start, 1 (or slightly more) when complete.
    float groomingProgress = 0.0f;
    /// Progress banked at the last release.
    float previousGroomingProgress = 0.0f;
    /// Game time of the current press.
    float groomingTime = -1.0f;
    /// Seconds of work that make progress 1 (the step's target time).
    float maxGroomingTime = 5.0f;
    /// The effect pool, fetched before the first frame.
    engine::Ref<EffectsManager> effectsManager;
    /// The pet's transform while the tool plays.
    engine::Ref<engine::Transform> currentGroomTarget;
    /// Half side (pixels) of the square stamped into the shave mask.
    int shaveRadius = 100;
    /// Length of the scissors' ray.
    float shaveDistance = 5.0f;
    /// Distance of the scissors from the pet's surface along its normal.
    float scissorsPositionOffset = 0.0f;
    /// Result buffer of both rays.
    std::array<engine::RaycastHit, 1> shavingRayHits{};
    /// The pet's shave mask owner.
    engine::Ref<ShaveController> petShaveController;
    /// The cutting sequence runs while set.
    bool isCuttingWool = false;
    /// Wind direction (degrees) at horizontal spline parameter 0 and 1.
    float minWindDir = -180.0f;
    float maxWindDir = 180.0f;
    /// Wind strength when the dryer starts and when it has blown for a while.
    float minWindStrength = 0.0f;
    float maxWindStrength = 1.0f;
    /// Rise rate of `windT` per second.
    float windIncreaseSpeed = 1.0f;
    /// Wind ramp: 0 at press, rising while the dryer plays.
    float windT = 0.0f;
    /// The pet's fur renderer that the dryer blows on.
    engine::Ref<PlumoGroomingTool::FurRenderer> petsFurRenderer;
    /// That renderer's wind settings (shares ownership of its settings).
    std::shared_ptr<PlumoGroomingTool::WindProperties> petsFurWindProperties;
    /// Material of the brush's paint drip; its colour follows the paint colour.
    std::shared_ptr<engine::Material> brushColorDripMat;
    /// The paint brush (its size and shape are set in the template, its colour follows the paint colour).
    engine::Brush brush;
    /// Length of the brush's ray.
    float paintDistance = 10.0f;
    /// Distance of the brush from the pet's surface along its normal.
    float brushPositionOffset = 0.0f;
    /// The pet's paintable surface.
    engine::Ref<engine::PaintCanvas> petsPaintCanvas;
    /// The painting sequence runs while set.
    bool isPainting = false;
    /// Source of the rays (the main camera, taken at creation).
    engine::Ref<engine::Camera> mainCam;
    /// The pet being groomed.
    std::shared_ptr<PetModel> currentPetModel;
    /// The soap foam effect for the current pet.
    EffectType soapBubblesType = EffectType::Confetti;

    /// Binds the tool to the current pet for a step of `groomingTimeTarget` seconds.
    void InitElement(float groomingTimeTarget);
    /// Starts (press, with the pet's transform) or stops (release, with null) the tool's work.
    void ToggleAnimation(bool shouldPlay, engine::Transform* groomTarget);
    /// Stops the tool's lasting effects.
    void CleanUpElement();
    /// `customMovableTr` if set, else this object's transform.
    engine::Transform* GetMovableTransform() {
        return customMovableTr ? customMovableTr.get() : &transform();
    }
    float GetGroomingProgress() const { return groomingProgress; }
    /// Clears the per-pet state, then cleans up.
    void ResetElement();
    /// The brush's paint colour (listens to the painting manager).
    void ChangePaintingColor(const glm::vec4& colour);

    void awake() override;
    void start() override;
    void update() override;
    /// The sequences stop with the component, so their flags clear too.
    void onDisable() override;
    void onTriggerEnter(engine::Collider& other) override { OnPetContact(other); }
    void onTriggerStay(engine::Collider& other) override { OnPetContact(other); }

private:
    /// Press or release of an animated tool: the animation, and the scissors' cutting.
    void ToggleAnimatedWork(PetController* pet);
    /// Press of a tool without animation: its preparation and its working effect.
    void StartWork(PetController* pet);
    /// Release of a tool without animation.
    void StopWork();
    void OnPetContact(engine::Collider& other);
    /// The progress rule shared by all tools, then the progress check.
    void ContactStep();
    void Washing(engine::Transform& touched);
    void Drying(engine::Transform& touched);
    void ApplyWind();
    /// Casts the pointer ray; on a hit lies the tool flat on the surface at `offset` from it.
    bool PlaceOnPet(float distance, float offset);
    engine::Sequence CuttingSequence();
    engine::Sequence PaintingSequence();
    PetController* CurrentPet() const;
    /// The managers fetched before the first frame, or now when a call comes earlier.
    EffectsManager& Effects();
    GroomingElementController& Controller();
};
