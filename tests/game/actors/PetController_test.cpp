/*
 * Checks how a pet's look, fur, animation and effects react to the grooming steps. The day is
 * opened before each test, so pet 0, which has fur, is already in the first customer's arms, and
 * pet 1, which has none, waits hidden. Tests call the progress and switching methods directly
 * instead of playing the steps, then read the live materials and fur settings. Since an animation
 * has to be bound before it can be seen playing, a test calls `watch` first, on whichever model is
 * current.
 */
#include "engine/anim/Animator.h"
#include "engine/paint/Brush.h"
#include "game/ShopWorld.h"

#include <gtest/gtest.h>

namespace {

using engine::Motion;

class PetControllerTest : public ShopWorld {
protected:
    void SetUp() override {
        // The day is open before a test body starts, so changing `shop` inside a test would need
        // another `openDay` to count. The single frame lets the new objects start up.
        openDay();
        runFrames(1);
    }

    static PlumoGroomingTool::VerletSimulationSettings& fur(PetController& pet) {
        // Returns the settings object in use, not a copy, so every read shows the latest state.
        // Only for a pet with fur: without it the renderer is null.
        return *pet.dryingFurRenderer->furRendererSettings->verletSimulationSettings;
    }
    static std::shared_ptr<engine::Texture2D> furColour(PetController& pet) {
        return pet.dryingFurRenderer->material->getTexture("_MainColorTexture");
    }
    static std::shared_ptr<engine::Texture2D> bodyColour(PetController& pet) {
        return pet.skinnedMeshRenderer->material()->getTexture("_BaseMap");
    }
    static int activeEffects(EffectType type) {
        int n = 0;
        for (const auto& effect : EffectsManager::instance()->spawnedEffects.at(type)) {
            // Effects that went back to the pool stay in the list but are inactive, and so are not
            // counted.
            n += effect->obj->activeInHierarchy() ? 1 : 0;
        }
        return n;
    }
    /// Binds a motion to the pet's current animator so its reactions can be seen.
    static void watch(PetController& pet, std::string_view parameter, Motion::Start start) {
        // Bound to the animator of the model shown now. Switching models changes `petAnimator`, so
        // a binding made earlier does not carry over.
        pet.petAnimator->bind(parameter, Motion{Motion::Shape::Wiggle, start, 0.2f, 10.0f});
    }
};

TEST_F(PetControllerTest, PetsAreCreatedHiddenAndTheRequestedOneRidesWithItsCustomer) {
    PetsManager& pets = *PetsManager::instance();
    ASSERT_EQ(pets.spawnedPetModels.size(), 2u);
    EXPECT_EQ(pets.currentPetModel->petID, 0);
    EXPECT_EQ(pets.currentPetModel->petName, "Poodle");
    EXPECT_TRUE(pet(0).isAttachedToNPC);
    EXPECT_EQ(pet(0).transform().parent(), levels().currentNPCController->petAttachmentPivot.get());
    EXPECT_TRUE(pet(0).gameObject().activeInHierarchy());
    EXPECT_FALSE(pet(1).gameObject().activeSelf());
    EXPECT_EQ(pet(1).transform().parent(), &pets.transform());

    // Offered to the second customer while the first still holds it; the call must leave the
    // parent unchanged.
    pet(0).AttachPetToNPC(*levels().nPCControllers[1]);
    EXPECT_EQ(pet(0).transform().parent(), levels().nPCControllers[0]->petAttachmentPivot.get())
        << "a pet in a customer's arms stays there";
    pet(1).SetPetForGrooming();
    EXPECT_EQ(pet(1).transform().parent(), &pets.transform()) << "a pet in no customer's arms is not seated";

    EXPECT_EQ(pets.SetCurrentPet(1), pets.currentPetModel);
    EXPECT_TRUE(pet(1).gameObject().activeSelf());
    EXPECT_FALSE(pet(0).gameObject().activeSelf());
    // An id that no pet has gives null, and the pet shown until then is hidden all the same.
    EXPECT_EQ(pets.SetCurrentPet(7), nullptr);
    EXPECT_FALSE(pet(1).gameObject().activeSelf());
    EXPECT_EQ(pets.GetGroomingProcesses(1), shop.petSteps[1]);
    EXPECT_FALSE(pets.GetGroomingProcesses(7).has_value());
    EXPECT_TRUE(quiet());
}

TEST_F(PetControllerTest, WashingShakesThinsTheSmellSoaksTheFurAndSwitchesToTheWashedLookOnce) {
    PetController& poodle = pet(0);
    EXPECT_EQ(furColour(poodle), poodle.dirtyTexture);
    EXPECT_EQ(poodle.furRenderer->material->getTexture("_ShaveTexture"), poodle.washedTexture);
    EXPECT_EQ(poodle.furSimulationSettings.get(), &fur(poodle)) << "the renderer's own settings object";
    EXPECT_EQ(fur(poodle).gravity, glm::vec3(0.0f, -0.5f, 0.0f));
    EXPECT_FLOAT_EQ(fur(poodle).stiffnessRoot, 10.0f);
    EXPECT_FLOAT_EQ(fur(poodle).stiffnessTip, 4.0f);
    ASSERT_TRUE(poodle.stinkyFX);
    EXPECT_EQ(poodle.stinkyFX->obj->transform().parent(), &poodle.transform());
    EXPECT_LT(glm::distance(poodle.stinkyFX->obj->transform().position(),
                            poodle.transform().position() + glm::vec3(0.0f, 1.8f, 0.0f)),
              1e-4f);
    watch(poodle, "Shake", Motion::Start::OnTrigger);

    struct Frame {
        float t;
        bool shaking;
        bool washed;
        glm::vec3 gravity;
        float root, tip;
    };
    // With t limited to 1, gravity is -0.5 - 4.5t, root stiffness 10 - 9t and tip stiffness 4 -
    // 4t. At 0.2 that makes -1.4, 8.2 and 3.2. The rows also bracket two switches: the shake
    // starts between 0.2 and 0.31, and the washed look needs more than 0.5, since exactly 0.5 is
    // still dirty.
    const Frame frames[] = {
        {0.2f, false, false, {0.0f, -1.4f, 0.0f}, 8.2f, 3.2f},
        {0.31f, true, false, {0.0f, -1.895f, 0.0f}, 7.21f, 2.76f},
        {0.5f, true, false, {0.0f, -2.75f, 0.0f}, 5.5f, 2.0f},
        {0.51f, true, true, {0.0f, -2.795f, 0.0f}, 5.41f, 1.96f},
        {1.5f, true, true, {0.0f, -5.0f, 0.0f}, 1.0f, 0.0f}, // soaked, tip stiffness left at 0
    };
    for (const Frame& f : frames) {
        poodle.WashingPetProgress(f.t);
        runFrames(1);
        EXPECT_EQ(poodle.petAnimator->isPlaying("Shake"), f.shaking) << f.t;
        EXPECT_EQ(furColour(poodle), f.washed ? poodle.washedTexture : poodle.dirtyTexture) << f.t;
        EXPECT_LT(glm::distance(fur(poodle).gravity, f.gravity), 1e-4f) << f.t;
        EXPECT_NEAR(fur(poodle).stiffnessRoot, f.root, 1e-4f) << f.t;
        EXPECT_NEAR(fur(poodle).stiffnessTip, f.tip, 1e-4f) << f.t;
    }
    // Four of the five frames lie above the shake threshold, yet there are just two splashes, so a
    // shake under way is not started again.
    EXPECT_EQ(activeEffects(EffectType::WaterSplashes), 2) << "one splash per splash point, once";
    const auto& smell = poodle.stinkyFX->obj->getComponent<SmellRecorder>()->received;
    // The smell receives the raw progress, including 1.5, although the fur treats that as 1.
    EXPECT_EQ(smell, (std::vector<float>{0.2f, 0.31f, 0.5f, 0.51f, 1.5f}));

    // The shake began about 0.08 seconds before this, so the next call comes at about 1.58
    // seconds, still inside the pause. The half second after it brings the total to about 2.08.
    runSeconds(1.5f);
    poodle.WashingPetProgress(0.9f);
    EXPECT_FALSE(poodle.canTriggerAnim) << "no second shake within 2 seconds";
    runSeconds(0.5f);
    EXPECT_TRUE(poodle.canTriggerAnim);
    poodle.WashingPetProgress(0.9f);
    // The first two splashes are still active and the second shake adds two more.
    EXPECT_EQ(activeEffects(EffectType::WaterSplashes), 4);

    poodle.SwitchToDrying();
    EXPECT_FALSE(poodle.stinkyFX->obj->activeSelf()) << "the smell goes back to the pool";
    EXPECT_TRUE(quiet());
}

TEST_F(PetControllerTest, DryingWigglesForFourSecondsAndStiffensTheFurBeyondItsDryState) {
    PetController& poodle = pet(0);
    watch(poodle, "WiggleIdle", Motion::Start::WhileBool);
    poodle.DryingPetProgress(0.1f);
    EXPECT_FALSE(poodle.petAnimator->getBool("WiggleIdle"));
    // Drying starts from the soaked state and runs back: -5 + 4.5 * 0.1 = -4.55.
    EXPECT_LT(glm::distance(fur(poodle).gravity, glm::vec3(0.0f, -4.55f, 0.0f)), 1e-4f);
    poodle.DryingPetProgress(0.5f);
    EXPECT_TRUE(poodle.petAnimator->getBool("WiggleIdle"));
    // Root stiffness goes from 1 to 50 and tip stiffness from 0 to 50, so half way they are 25.5
    // and 25. Both end far above the 10 and 4 the fur had before washing.
    EXPECT_NEAR(fur(poodle).stiffnessRoot, 25.5f, 1e-4f);
    EXPECT_NEAR(fur(poodle).stiffnessTip, 25.0f, 1e-4f);
    poodle.DryingPetProgress(1.0f);
    EXPECT_EQ(fur(poodle).gravity, glm::vec3(0.0f, -0.5f, 0.0f));
    EXPECT_FLOAT_EQ(fur(poodle).stiffnessRoot, 50.0f);
    EXPECT_FLOAT_EQ(fur(poodle).stiffnessTip, 50.0f);
    // No frames have run since the wiggle began, so the readings fall at 3.9 and 4.1 seconds, on
    // either side of its end at 4.
    runSeconds(3.9f);
    EXPECT_TRUE(poodle.petAnimator->isPlaying("WiggleIdle"));
    runSeconds(0.2f);
    EXPECT_TRUE(poodle.canTriggerAnim);
    EXPECT_FALSE(poodle.petAnimator->getBool("WiggleIdle"));
}

TEST_F(PetControllerTest, APetWithoutFurChangesOnlyItsBodyTexture) {
    PetsManager::instance()->SetCurrentPet(1);
    PetController& pug = pet(1);
    ASSERT_FALSE(pug.hasFur);
    EXPECT_EQ(bodyColour(pug), pug.dirtyTexture);
    EXPECT_FALSE(pug.dryingFurRenderer);
    EXPECT_FALSE(pug.furRenderer);
    // The same boundary as for fur: exactly 0.5 keeps the dirty texture. The call must also cope
    // with there being no fur renderers to update.
    pug.WashingPetProgress(0.5f);
    EXPECT_EQ(bodyColour(pug), pug.dirtyTexture);
    pug.WashingPetProgress(0.6f);
    EXPECT_EQ(bodyColour(pug), pug.washedTexture);
    pug.DryingPetProgress(1.0f);
    EXPECT_FALSE(pug.furSimulationSettings);
    pug.SwitchToShaving();
    EXPECT_TRUE(pug.washingModel->activeSelf()) << "nothing to shave";
    EXPECT_TRUE(quiet());
}

TEST_F(PetControllerTest, ModelsFollowTheStepsAndPaintIsClearedOnEveryLaterActivation) {
    PetController& poodle = pet(0);
    poodle.SwitchToShaving();
    EXPECT_FALSE(poodle.washingModel->activeSelf());
    EXPECT_TRUE(poodle.groomingModel->activeSelf());
    // The animator follows the visible model, so reactions triggered after the switch play on the
    // model the player sees.
    EXPECT_EQ(poodle.petAnimator.get(), poodle.groomingModel->getComponent<engine::Animator>());
    EXPECT_EQ(poodle.GetFurRenderer(GroomingElementType::Dry), poodle.dryingFurRenderer);
    EXPECT_EQ(poodle.GetFurRenderer(GroomingElementType::Scissors), poodle.furRenderer);

    poodle.SwitchToPainting();
    EXPECT_FALSE(poodle.groomingModel->activeSelf());
    EXPECT_TRUE(poodle.paintingModel->activeSelf());
    ASSERT_TRUE(poodle.GetPaintingCanvas());
    engine::PaintCanvas& canvas = *poodle.GetPaintingCanvas();
    EXPECT_EQ(&canvas, poodle.paintingModel->getComponentInChildren<engine::PaintCanvas>());
    const auto painted = [&canvas] { return canvas.paintTexture()->getPixel(4, 4).a > 0.0f; };
    // The second round starts with the painting model already switched off by the first, so it
    // shows that paint is cleared even while the canvas is hidden.
    for (int activation = 1; activation <= 2; ++activation) {
        ASSERT_TRUE(canvas.paintAt(engine::Brush{}, {0.5f, 0.5f}));
        ASSERT_TRUE(painted());
        // No frame runs between off and on or before the checks, so the reset has to happen within
        // the activation itself.
        poodle.gameObject().setActive(false);
        poodle.gameObject().setActive(true);
        EXPECT_FALSE(painted()) << "activation " << activation << " clears the paint";
        EXPECT_TRUE(poodle.washingModel->activeSelf()) << "back to the dirty look";
        EXPECT_FALSE(poodle.paintingModel->activeSelf());
        EXPECT_FALSE(poodle.groomingModel->activeSelf());
        EXPECT_EQ(furColour(poodle), poodle.dirtyTexture);
    }

    // Despite its name, the renderer is off as soon as the call returns; no frame is run before
    // the check.
    poodle.DelayedFurDisable();
    EXPECT_FALSE(poodle.furRenderer->enabled());
}

} // namespace
