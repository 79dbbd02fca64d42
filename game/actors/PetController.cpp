/*
 * Moves a pet through washing, drying, shaving and painting by swapping which model is active and
 * which animator gets its reactions. Activation resolves the renderers first, because the helpers
 * that set texture, look and motion skip whatever is still missing. The washing and drying calls
 * then turn a progress value into blended gravity, stiffness, wetness and clumping, written to the
 * drying fur's material and simulation settings. `hasFur` picks the fur or the plain body path
 * throughout, and `canTriggerAnim` spaces out the reactions that both progress calls start.
 */
#include "game/actors/PetController.h"

#include "engine/math/MathUtils.h"
#include "engine/render/Material.h"
#include "game/actors/NPCController.h"
#include "game/actors/SmellEffect.h"
#include "game/levels/LevelsManager.h"
#include "game/presentation/EffectsManager.h"

#include <algorithm>

namespace {

/// How clumped a dirty, matted coat hangs before the bath.
constexpr float kMattedClumping = 0.45f;

// A missing model gives null, which callers store as it is; each later use of `petAnimator` tests
// it first.
engine::Animator* animatorOf(const engine::Ref<engine::GameObject>& model) {
    return model ? model->getComponentInChildren<engine::Animator>(true) : nullptr;
}

void setActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (object) {
        object->setActive(active);
    }
}

void setTexture(const std::shared_ptr<engine::Material>& material, std::string_view property,
                const std::shared_ptr<engine::Texture2D>& texture) {
    if (material) {
        material->setTexture(property, texture);
    }
}

} // namespace

void PetController::onEnable() {
    InitPetState();
}

void PetController::start() {
    const glm::vec3 position = transform().position() + stinkyFXPosOffset;
    stinkyFX = EffectsManager::instance()->RequestEffect(EffectType::Stinky, position,
                                                         transform().eulerAngles(), &transform());
}

void PetController::InitPetState() {
    // Decided before anything else, since `SetBodyTexture` below and the later progress calls
    // branch on it.
    hasFur = static_cast<bool>(groomingModel);
    if (shouldResetPaintCanvas && paintCanvas) {
        paintCanvas->clear();
    }
    setActive(paintingModel, false);
    setActive(washingModel, true);
    petAnimator = animatorOf(washingModel);
    if (!hasFur) {
        // The body renderer has to be found before `SetBodyTexture`, which writes to it for pets
        // without fur and does nothing when it is null.
        if (!skinnedMeshRenderer && washingModel) {
            skinnedMeshRenderer = washingModel->getComponentInChildren<engine::SkinnedMeshRenderer>(true);
        }
        SetBodyTexture(dirtyTexture);
        return;
    }
    groomingModel->setActive(false);
    // Must come before the texture and look calls below: both go through this renderer and would
    // silently skip their work without it.
    if (!dryingFurRenderer && washingModel) {
        dryingFurRenderer = washingModel->getComponentInChildren<PlumoGroomingTool::FurRenderer>(true);
    }
    SetBodyTexture(dirtyTexture);
    // Matches what `WashingPetProgress` sets at t = 0 (wetness 0, clumping 0.45), so the coat
    // doesn't jump when washing begins.
    SetFurLook(0.0f, kMattedClumping);
    if (!skinnedMeshRenderer) {
        const engine::Ref<engine::GameObject>& searched = shaveFurOnEditor ? washingModel : groomingModel;
        if (searched) {
            skinnedMeshRenderer = searched->getComponentInChildren<engine::SkinnedMeshRenderer>(true);
        }
    }
    // Taken from the very object that carries `skinnedMeshRenderer`, so that one has to be
    // resolved first. A renderer set beforehand is kept.
    if (!furRenderer && skinnedMeshRenderer) {
        furRenderer = skinnedMeshRenderer->getComponent<PlumoGroomingTool::FurRenderer>();
    }
    if (furRenderer) {
        setTexture(furRenderer->material, "_ShaveTexture", washedTexture);
    }
    SetFurMotion(baseFurGravity, baseRootStiffnes, baseTipStiffnes);
}

void PetController::SetBodyTexture(const std::shared_ptr<engine::Texture2D>& texture) {
    // Pets with fur need two materials changed, strands and skin, under different property names;
    // the others just the body's base map.
    if (hasFur) {
        if (dryingFurRenderer) {
            setTexture(dryingFurRenderer->material, "_MainColorTexture", texture);
            // The skin between the strands shows the same coat.
            if (auto* skin = dryingFurRenderer->getComponent<engine::SkinnedMeshRenderer>()) {
                setTexture(skin->material(), "_BaseMap", texture);
            }
        }
    } else if (skinnedMeshRenderer) {
        setTexture(skinnedMeshRenderer->material(), "_BaseMap", texture);
    }
}

PlumoGroomingTool::VerletSimulationSettings* PetController::FurSimulation() {
    // A failed lookup caches nothing, so the next call tries again. Once found, the pointer shares
    // the renderer's own settings object, and writes through it reach the simulation directly.
    if (!furSimulationSettings && dryingFurRenderer && dryingFurRenderer->furRendererSettings) {
        furSimulationSettings = dryingFurRenderer->furRendererSettings->verletSimulationSettings;
    }
    return furSimulationSettings.get();
}

void PetController::SetFurMotion(const glm::vec3& gravity, float stiffnessRoot, float stiffnessTip) {
    if (PlumoGroomingTool::VerletSimulationSettings* settings = FurSimulation()) {
        settings->gravity = gravity;
        settings->stiffnessRoot = stiffnessRoot;
        settings->stiffnessTip = stiffnessTip;
    }
}

void PetController::SetFurLook(float wetness, float clumping) {
    if (dryingFurRenderer && dryingFurRenderer->material) {
        dryingFurRenderer->material->setFloat("_Wetness", wetness);
        dryingFurRenderer->material->setFloat("_Clumping", clumping);
    }
}

void PetController::WashingPetProgress(float t) {
    // The gate closes here and reopens through the delayed reset, so progress staying above 0.3
    // repeats the shake at intervals instead of on every call.
    if (t > 0.3f && canTriggerAnim) {
        canTriggerAnim = false;
        if (petAnimator) {
            petAnimator->setTrigger(HASH_SHAKE);
        }
        invoke(
            "ResetCanTriggerAnim", [this] { ResetCanTriggerAnim(); }, 2.0f);
        const glm::vec3 rotation =
            washingModel ? washingModel->transform().localEulerAngles() : glm::vec3(0.0f);
        for (const engine::Ref<engine::Transform>& point : waterSplashingPoints) {
            if (point) {
                EffectsManager::instance()->RequestEffect(EffectType::WaterSplashes, point->position(),
                                                          rotation, point.get());
            }
        }
    }
    if (stinkyFX) {
        if (auto* smell = dynamic_cast<SmellEffect*>(stinkyFX->effectController.get())) {
            smell->UpdateFX(t);
        }
    }
    if (hasFur) {
        // Clamped so progress outside 0..1 can't push the blend past its end values. At t = 0.5
        // gravity y is -2.75, root stiffness 5.5 and tip stiffness 2.
        const float c = std::clamp(t, 0.0f, 1.0f);
        SetFurMotion(engine::lerp(baseFurGravity, soakedFurGravity, c),
                     engine::lerp(baseRootStiffnes, soakedRootStiffnes, c),
                     engine::lerp(baseTipStiffnes, soakedTipStiffnes, c));
        // Clumping stays at the matted 0.45 until wetness passes it: c = 0.2 gives 0.45, c = 0.8
        // gives 0.8.
        SetFurLook(c, std::max(c, kMattedClumping));
    }
    // The flag limits the texture change to one per wash; `SetPetForGrooming` clears it for the
    // next.
    if (t > 0.5f && !didChangeDirtyTexture) {
        didChangeDirtyTexture = true;
        SetBodyTexture(washedTexture);
    }
}

void PetController::DryingPetProgress(float t) {
    if (t > 0.2f && canTriggerAnim) {
        canTriggerAnim = false;
        if (petAnimator) {
            // A bool rather than a trigger, so the wiggle lasts until `ResetCanTriggerAnim` clears
            // it.
            petAnimator->setBool(HASH_WIGGLE, true);
        }
        invoke(
            "ResetCanTriggerAnim", [this] { ResetCanTriggerAnim(); }, 4.0f);
    }
    if (hasFur) {
        const float c = std::clamp(t, 0.0f, 1.0f);
        // Starts from the soaked values washing ends on, but finishes at the dried stiffness of
        // 50, not the base 10 and 4; only gravity returns to its base. Halfway, root stiffness is
        // 25.5 and tip stiffness 25.
        SetFurMotion(engine::lerp(soakedFurGravity, baseFurGravity, c),
                     engine::lerp(soakedRootStiffnes, driedRootStiffnes, c),
                     engine::lerp(soakedTipStiffnes, driedTipStiffnes, c));
        SetFurLook(1.0f - c, 1.0f - c);
    }
}

void PetController::SwitchToDrying() {
    if (stinkyFX) {
        EffectsManager::instance()->ReturnEffectToPool(stinkyFX, 0.0f);
    }
}

void PetController::SwitchToShaving() {
    // Without a grooming model to show, the washing model and its animator stay in use.
    if (!hasFur) {
        return;
    }
    setActive(washingModel, false);
    groomingModel->setActive(true);
    petAnimator = animatorOf(groomingModel);
}

void PetController::SwitchToPainting() {
    if (hasFur) {
        groomingModel->setActive(false);
    }
    setActive(washingModel, false);
    setActive(paintingModel, true);
    if (!paintCanvas && paintingModel) {
        paintCanvas = paintingModel->getComponentInChildren<engine::PaintCanvas>(true);
    }
    petAnimator = animatorOf(paintingModel);
    // Read by `InitPetState`, so the paint survives until the pet is next activated.
    shouldResetPaintCanvas = true;
}

void PetController::ResetCanTriggerAnim() {
    canTriggerAnim = true;
    if (petAnimator) {
        petAnimator->setBool(HASH_WIGGLE, false);
    }
}

void PetController::PetFinishedGrooming() {
    canTriggerAnim = false;
    if (petAnimator) {
        petAnimator->setTrigger(HASH_WIGGLE);
    }
}

void PetController::AttachPetToNPC(NPCController& npc) {
    if (isAttachedToNPC) {
        return;
    }
    isAttachedToNPC = true;
    npc.AttachPet(transform());
}

void PetController::SetPetForGrooming() {
    // Only a pet coming from a customer's arms is prepared; repeated calls leave a seated pet's
    // state alone.
    if (!isAttachedToNPC) {
        return;
    }
    ResetCanTriggerAnim();
    isAttachedToNPC = false;
    didChangeDirtyTexture = false;
    SetGroomingPivot();
}

void PetController::SetGroomingPivot() {
    const engine::Ref<engine::Transform> chair = LevelsManager::instance()->GetCurrentLevelGroomingPivot();
    if (!chair) {
        return;
    }
    // With the local position zeroed, the rotation set to identity (glm takes w first) and the
    // scale set to one, the pet takes on the chair pivot's placement exactly.
    transform().setParent(chair.get(), false);
    transform().setLocalPosition(glm::vec3(0.0f));
    transform().setLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    transform().setLocalScale(glm::vec3(1.0f));
}

void PetController::DeattachedFromGroomingChair() {
    transform().setParent(nullptr, true);
}

engine::Ref<PlumoGroomingTool::FurRenderer> PetController::GetFurRenderer(GroomingElementType type) const {
    return type == GroomingElementType::Dry ? dryingFurRenderer : furRenderer;
}

void PetController::DelayedFurDisable() {
    if (furCreator) {
        furCreator->setEnabled(false);
    }
    if (furRenderer) {
        furRenderer->setEnabled(false);
    }
}
