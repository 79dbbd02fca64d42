#pragma once

#include "PlumoGroomingTool/authoring/FurCreator.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorHash.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/paint/PaintCanvas.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "game/presentation/EffectModel.h"
#include "game/tools/GroomingElementType.h"

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

class NPCController;
class ShaveController;

/// A pet's grooming state: which of its models shows (washing, grooming, painting), its dirty or washed
/// look, how wet its fur hangs, its reactions, and whether it sits in a customer's arms or on a chair.
class PetController : public engine::Component {
public:
    /// Body renderer (pets without fur), or the object carrying the shaving fur renderer; found if not set.
    engine::Ref<engine::SkinnedMeshRenderer> skinnedMeshRenderer;
    /// Shown on arrival and for washing and drying.
    engine::Ref<engine::GameObject> washingModel;
    /// Shown for the scissors; only pets with fur have one.
    engine::Ref<engine::GameObject> groomingModel;
    /// The fur authoring component, switched off by `DelayedFurDisable`.
    engine::Ref<PlumoGroomingTool::FurCreator> furCreator;
    /// The pet's shaving mask, read by the scissors.
    engine::Ref<ShaveController> shaveController;
    /// Search the shaving renderer under the washing model (true) or the grooming model (false).
    bool shaveFurOnEditor = true;
    /// Body or fur colour before and after washing; the washed one is also the shave texture.
    std::shared_ptr<engine::Texture2D> dirtyTexture;
    std::shared_ptr<engine::Texture2D> washedTexture;
    /// True when the pet has a grooming model (set on activation).
    bool hasFur = false;
    /// Fur renderer under the washing model; found if not set.
    engine::Ref<PlumoGroomingTool::FurRenderer> dryingFurRenderer;
    /// Fur renderer on `skinnedMeshRenderer`'s object (the shaving renderer); found if not set.
    engine::Ref<PlumoGroomingTool::FurRenderer> furRenderer;
    /// Shown for the brush step.
    engine::Ref<engine::GameObject> paintingModel;
    /// The painting model's canvas; found if not set.
    engine::Ref<engine::PaintCanvas> paintCanvas;
    /// Animator of the model shown.
    engine::Ref<engine::Animator> petAnimator;
    /// Blocks repeated reactions until the reset runs.
    bool canTriggerAnim = true;
    std::int32_t HASH_SHAKE = engine::animatorHash("Shake");
    std::int32_t HASH_WIGGLE = engine::animatorHash("WiggleIdle");
    /// True while the pet sits in a customer's arms.
    bool isAttachedToNPC = false;
    /// Offset of the smell effect from the pet.
    glm::vec3 stinkyFXPosOffset{0.0f, 1.8f, 0.0f};
    /// The pet's smell effect, requested before its first frame.
    std::shared_ptr<EffectModel> stinkyFX;
    /// The drying fur renderer's simulation settings (the object itself), taken on first use.
    std::shared_ptr<PlumoGroomingTool::VerletSimulationSettings> furSimulationSettings;
    glm::vec3 baseFurGravity{0.0f, -0.5f, 0.0f};
    glm::vec3 soakedFurGravity{0.0f, -5.0f, 0.0f};
    float baseRootStiffnes = 10.0f;
    float soakedRootStiffnes = 1.0f;
    float baseTipStiffnes = 4.0f;
    float soakedTipStiffnes = 0.0f;
    float driedRootStiffnes = 50.0f;
    float driedTipStiffnes = 50.0f;
    /// Set once washing has switched to the washed texture.
    bool didChangeDirtyTexture = false;
    /// Where water splashes appear when the pet shakes.
    std::vector<engine::Ref<engine::Transform>> waterSplashingPoints;
    /// Set once the painting model was used: every later activation clears the paint.
    bool shouldResetPaintCanvas = false;

    /// Washing progress t of this frame: shake, thinner smell, wetter fur, washed look above 0.5.
    void WashingPetProgress(float t);
    /// Drying progress t of this frame: wiggle, fur from soaked to dried stiffness.
    void DryingPetProgress(float t);
    /// Gives the smell effect back to the pool.
    void SwitchToDrying();
    /// Shows the grooming model (pets with fur).
    void SwitchToShaving();
    /// Shows the painting model and takes its canvas.
    void SwitchToPainting();
    /// Allows reactions again and stops the wiggle.
    void ResetCanTriggerAnim();
    /// Plays the final wiggle; no reaction follows.
    void PetFinishedGrooming();
    /// Puts the pet into `npc`'s arms unless it sits in a customer's arms already.
    void AttachPetToNPC(NPCController& npc);
    /// Takes the pet from a customer's arms onto the current grooming chair.
    void SetPetForGrooming();
    /// Seats the pet on the running level's current grooming chair.
    void SetGroomingPivot();
    /// Takes the pet off its parent, keeping its world placement.
    void DeattachedFromGroomingChair();
    /// Clears `isAttachedToNPC` (the parent stays).
    void DeattachedFromNPC() { isAttachedToNPC = false; }
    /// The drying fur renderer for `Dry`, the shaving one for every other type.
    engine::Ref<PlumoGroomingTool::FurRenderer> GetFurRenderer(GroomingElementType type) const;
    engine::Ref<ShaveController> GetShaveController() const { return shaveController; }
    engine::Ref<engine::PaintCanvas> GetPaintingCanvas() const { return paintCanvas; }
    /// Switches off the fur authoring component and the shaving fur renderer.
    void DelayedFurDisable();
    /// Cutting changes nothing on the pet itself.
    void ShavePetProgress(float) {}

    /// Resets the pet to its dirty look.
    void onEnable() override;
    /// Requests the smell effect.
    void start() override;

private:
    void InitPetState();
    /// `furSimulationSettings`, taken from the drying fur renderer when not set yet.
    PlumoGroomingTool::VerletSimulationSettings* FurSimulation();
    void SetFurMotion(const glm::vec3& gravity, float stiffnessRoot, float stiffnessTip);
    /// How the drying fur looks: `wetness` (0 dry .. 1 soaked: darker, glossier) and `clumping` (0 fluffy ..
    /// 1 locks drawn together), the fur material's "_Wetness" and "_Clumping".
    void SetFurLook(float wetness, float clumping);
    /// Sets the colour texture of the body (without fur) or of the drying fur and the skin under it.
    void SetBodyTexture(const std::shared_ptr<engine::Texture2D>& texture);
};
