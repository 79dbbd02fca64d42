/*
 * Runs the washing, drying, cutting and painting tools through simulated pointer presses and
 * physics frames, then checks progress, effects and the pet's state. A test starts a step through
 * the controller, brings the tool into contact, presses, lets frames run and reads the tool's
 * fields. The hose and dryer make contact when the pet's body is moved onto them, while the
 * scissors and brush need the pointer over the pet. Progress is held time divided by five seconds,
 * so expected values are multiples of one step's share. Fixture state carries over between rows of
 * a case table, so each row has to end its press before the next one starts.
 */
#include "GroomingWorld.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

using Type = GroomingElementType;

// Pointer position used to hold a tool at work. Contact does not come from this point but from
// moving the body onto the hose or dryer.
constexpr glm::vec2 kAway{500.0f, 300.0f};

// Adds step starting and body placement to the shared world. Tests set up contact explicitly, so a
// press alone earns no progress with the hose or dryer.
class GroomingElementAnimatorTest : public GroomingWorld {
protected:
    /// Progress earned by one physics step of contact with a 5-second target.
    static constexpr float kStepProgress = kStep / 5.0f;

    /// Starts the step of `type` as the step sequence does.
    GroomingElementAnimator& startStep(Type type) {
        // The button is hidden first, so a test that waits for it cannot be satisfied by one that
        // was already showing.
        hidePhaseDone();
        tools->ToggleGroomingElement(type);
        return tool(type);
    }
    /// Puts the pet's body onto the hose or dryer, or takes it away again.
    void touch(GroomingElementAnimator& tool) { body().setPosition(tool.transform().position()); }
    // touch() overwrites the world position, so the local one is put back here. Without it the
    // next step would begin already in contact.
    void untouch() { body().setLocalPosition(kBodyPosition); }

    // Returns the live settings of the pet's Dry renderer by reference, so each call reads the
    // values of the current frame.
    PlumoGroomingTool::WindProperties& wind() const {
        return pet().GetFurRenderer(Type::Dry)->furRendererSettings->windProperties;
    }
};

// Holding time accumulates from the press, not from the contact. The first contact frame then
// credits all of it: 2 s of 5 s gives 0.4, and the tolerance allows one more step.
TEST_F(GroomingElementAnimatorTest, TimePressedBeforeTheFirstContactCounts) {
    GroomingElementAnimator& hose = startStep(Type::Wash);
    press(kAway);
    runSeconds(2.0f);
    EXPECT_FLOAT_EQ(hose.groomingProgress, 0.0f); // away from the pet: nothing yet

    touch(hose);
    runFrames(1);
    EXPECT_NEAR(hose.groomingProgress, 0.4f, kStepProgress + 1e-6f);
    EXPECT_FLOAT_EQ(tools->progressBar->value(), hose.groomingProgress);
}

// Release stores the progress earned so far, and the next press continues from it: 3 s gives 0.6,
// and the remaining 0.4 takes 2 s.
TEST_F(GroomingElementAnimatorTest, ProgressIsBankedAtReleaseAndStopsAtOne) {
    GroomingElementAnimator& hose = startStep(Type::Wash);
    touch(hose);
    press(kAway);
    runSeconds(3.0f);
    release();
    EXPECT_NEAR(hose.groomingProgress, 0.6f, kStepProgress + 1e-6f);
    const float banked = hose.groomingProgress;
    EXPECT_FLOAT_EQ(hose.previousGroomingProgress, banked);

    runSeconds(1.0f); // released: touching earns nothing
    EXPECT_FLOAT_EQ(hose.groomingProgress, banked);

    press(kAway);
    runWhile([&] { return hose.groomingProgress < 1.0f; });
    EXPECT_NEAR(hose.groomingProgress - banked, 0.4f, kStepProgress + 1e-6f); // 2 more seconds
    EXPECT_LT(hose.groomingProgress, 1.0f + kStepProgress + 1e-6f);
    const float complete = hose.groomingProgress;
    // Still pressed and touching, but a finished tool must not gain more. The last step may
    // overshoot 1 slightly, hence the comparison with the stored value and not with 1.
    runSeconds(1.0f);
    EXPECT_FLOAT_EQ(hose.groomingProgress, complete);
    EXPECT_FLOAT_EQ(tools->GetLastElementGroomingProgress(), complete);
}

TEST_F(GroomingElementAnimatorTest, ThePhaseDoneButtonAppearsAtTheProgressTarget) {
    GroomingElementAnimator& hose = startStep(Type::Wash);
    ASSERT_FALSE(phaseDoneShown());
    touch(hose);
    press(kAway);
    // Stops one step short of the target, so the single frame below is the one that crosses 0.95
    // and has to bring up the button.
    runWhile([&] { return hose.groomingProgress + kStepProgress < 0.95f; });
    EXPECT_GE(hose.groomingProgress, 0.94f);
    EXPECT_FALSE(phaseDoneShown());
    runFrames(1);
    EXPECT_GE(hose.groomingProgress, 0.95f);
    EXPECT_TRUE(phaseDoneShown());
}

TEST_F(GroomingElementAnimatorTest, WashingFoamsWetsAndRaisesThePuddle) {
    GroomingElementAnimator& hose = startStep(Type::Wash);
    press(kAway);
    // Water and pump start with the press itself, before the pet is touched.
    EXPECT_EQ(activeEffects(EffectType::WashingWater), 1);
    EXPECT_TRUE(hose.hosePumpController->updateEnabled());
    EXPECT_EQ(hose.currentGenericFXModel->obj->transform().parent(), hose.vfxParentTr.get());
    EXPECT_EQ(activeEffects(EffectType::WashingSoapBubbles), 0); // foam comes with the first contact

    touch(hose);
    // The foam has to stand where the body was at contact, so the position is taken before the
    // frames run.
    const glm::vec3 touchedAt = body().position();
    runWhile([&] { return hose.groomingProgress < 0.5f; });
    ASSERT_TRUE(hose.currentSoapBubblesFXModel);
    EXPECT_EQ(hose.currentSoapBubblesFXModel->obj->transform().position(), touchedAt);
    const int limit = hose.currentSoapBubblesFXModel->particleSystems.front()->main.maxParticles;
    // The particle limit grows with progress: at 0.5 it is 10 + 240 * 0.5 = 130, cut to a whole
    // number.
    EXPECT_EQ(limit, static_cast<int>(10.0f + 240.0f * hose.groomingProgress));
    EXPECT_NEAR(limit, 130, 1);
    EXPECT_GT(level().puddleT, 0.0f);
    // The loop may end at exactly 0.5 or just above it, and the dirt texture changes only above
    // it, so both outcomes are accepted.
    EXPECT_TRUE(pet().didChangeDirtyTexture == (hose.groomingProgress > 0.5f));
    auto* stink = dynamic_cast<FXStinkyController*>(pet().stinkyFX->effectController.get());
    ASSERT_NE(stink, nullptr);
    // The smell fades as washing advances: half-way, 40 * (1 - 0.5) leaves about 20 particles a
    // second.
    EXPECT_NEAR(stink->particleSystems.front()->emission.rateOverTime, 40.0f * (1.0f - hose.groomingProgress),
                1e-3f);
}

TEST_F(GroomingElementAnimatorTest, ReleasedFoamStaysTenSecondsAndANewPressFoamsAgain) {
    GroomingElementAnimator& hose = startStep(Type::Wash);
    touch(hose);
    press(kAway);
    runSeconds(0.5f);
    // Keeps the first foam for the comparison below, because the tool drops its own reference at
    // release.
    const auto foam = hose.currentSoapBubblesFXModel;
    ASSERT_TRUE(foam);
    release();
    EXPECT_FALSE(hose.currentSoapBubblesFXModel);
    EXPECT_FALSE(hose.hosePumpController->updateEnabled());
    EXPECT_FALSE(EffectsManager::instance()
                     ->spawnedEffects.at(EffectType::WashingWater)
                     .front()
                     ->particleSystems.front()
                     ->isEmitting()); // the jet stops at once
    runSeconds(1.1f);
    EXPECT_EQ(activeEffects(EffectType::WashingWater), 0);

    press(kAway); // within the ten seconds: a second foam at the next contact
    runFrames(2);
    EXPECT_TRUE(hose.currentSoapBubblesFXModel);
    EXPECT_NE(hose.currentSoapBubblesFXModel, foam);
    EXPECT_EQ(activeEffects(EffectType::WashingSoapBubbles), 2);
    release();
    // Counted from the second release. The first foam was released more than a second earlier, so
    // both have run out by now.
    runSeconds(10.1f);
    EXPECT_EQ(activeEffects(EffectType::WashingSoapBubbles), 0);
}

TEST_F(GroomingElementAnimatorTest, OnlyPlayingToolsEarnFromPetContacts) {
    GroomingElementAnimator& hose = startStep(Type::Wash);
    touch(hose);
    runSeconds(0.5f); // touching without a press
    EXPECT_FLOAT_EQ(hose.groomingProgress, 0.0f);

    // With the body on another layer the overlap remains, but the tool no longer takes it for the
    // pet.
    body().gameObject().setLayer(TextResources::LAYER_AMBIENT_ELEMENT);
    press(kAway);
    runSeconds(0.5f);
    EXPECT_FLOAT_EQ(hose.groomingProgress, 0.0f);
    EXPECT_FALSE(hose.currentSoapBubblesFXModel);
}

TEST_F(GroomingElementAnimatorTest, TheDryerBlowsAlongItsSplineParameterAndRampsUp) {
    struct Case {
        glm::vec2 drag; // pixels per frame for 16 frames, from the step's start at 0.5
        float degrees;
    };
    // The angle follows the horizontal parameter as 360 * (x - 0.5). Sixteen frames at 64 a second
    // move it by 0.25, so dragging left gives 0.25 and -90 degrees, and right gives 0.75 and 90. A
    // vertical drag leaves the angle at 0.
    const Case cases[] = {
        {{0.0f, 0.0f}, 0.0f}, {{-1.0f, 0.0f}, -90.0f}, {{1.0f, 0.0f}, 90.0f}, {{0.0f, 1.0f}, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        GroomingElementAnimator& dryer = startStep(Type::Dry);
        press(kAway);
        EXPECT_FLOAT_EQ(wind().windDirectionDegree, 0.0f); // the step starts at parameter 0.5
        EXPECT_FLOAT_EQ(wind().windStrength, 0.0f);
        EXPECT_EQ(activeEffects(EffectType::HairDryerWind), 1);
        drag(c.drag, 16);
        // The body is placed after the drag because the dryer has moved. One contact frame is
        // enough to apply the wind.
        touch(dryer);
        runFrames(1);
        EXPECT_FLOAT_EQ(wind().windDirectionDegree, c.degrees);
        // The ramp counts held frames even without contact: 16 of dragging and 1 of touching.
        EXPECT_NEAR(wind().windStrength, 17.0f * kStep, 1e-5f);
        EXPECT_FLOAT_EQ(wind().gustFrequency, wind().windStrength);
        release();
        EXPECT_FLOAT_EQ(wind().windStrength, 0.0f);
        untouch();
        // Lets the wind effect of this row end, otherwise the next row would count two.
        runSeconds(1.1f);
    }
}

TEST_F(GroomingElementAnimatorTest, TheDryerFacesThePetAndDriesIt) {
    GroomingElementAnimator& dryer = startStep(Type::Dry);
    EXPECT_FALSE(pet().stinkyFX->obj->activeSelf()); // drying set-up takes the smell away
    touch(dryer);
    press(kAway);
    // Longer than the one-second ramp, so windT may pass 1 while the strength applied to the fur
    // stays at exactly 1.
    runSeconds(1.5f);
    const glm::vec3 toPet = glm::normalize(pet().transform().position() - dryer.transform().position());
    EXPECT_LT(glm::distance(dryer.transform().forward(), toPet), 1e-4f);
    EXPECT_GE(dryer.windT, 1.0f); // the ramp reached its top
    EXPECT_FLOAT_EQ(wind().windStrength, 1.0f);
    EXPECT_FALSE(pet().canTriggerAnim); // the pet wiggled above 0.2
}

TEST_F(GroomingElementAnimatorTest, ScissorsLieOnThePetCutAndThrottleTheHairEffect) {
    GroomingElementAnimator& scissors = startStep(Type::Scissors);
    EXPECT_TRUE(pet().groomingModel->activeSelf());
    press(kPetCentre);
    EXPECT_TRUE(scissors.animator->getBool("Cut"));
    EXPECT_EQ(activeEffects(EffectType::CuttingHair), 1); // the first contact frame plays one at once
    EXPECT_EQ(scissors.petShaveController.get(), pet().shaveController.get());
    EXPECT_LT(glm::distance(scissors.transform().position(), glm::vec3(0.0f)), 1e-4f);
    EXPECT_LT(glm::distance(scissors.transform().up(), glm::vec3(0.0f, 0.0f, -1.0f)), 1e-4f);
    const auto mask = pet().shaveController->temporaryMaskTexture;
    EXPECT_EQ(mask->getPixel(256, 256), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    // The cut is a square reaching 100 pixels from the centre: corner pixel 356 is cleared, while
    // 357 keeps the untouched white.
    EXPECT_EQ(mask->getPixel(356, 356), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(mask->getPixel(357, 256), glm::vec4(1.0f));

    runFrames(9);
    EXPECT_EQ(activeEffects(EffectType::CuttingHair), 1);
    runFrames(1); // the 10th contact frame after the first
    EXPECT_EQ(activeEffects(EffectType::CuttingHair), 2);
    // The press frame made contact but had no held time yet, so eleven contact frames earn ten
    // steps.
    EXPECT_NEAR(scissors.groomingProgress, 10.0f * kStepProgress, 1e-6f);

    drag({0.0f, 450.0f}, 1); // off the pet: the ray hits nothing and nothing changes
    const float progress = scissors.groomingProgress;
    // Twelve frames exceed the ten-frame interval, so a second burst of hair would show here if
    // contact were still counted.
    runFrames(12);
    EXPECT_FLOAT_EQ(scissors.groomingProgress, progress);
    EXPECT_EQ(activeEffects(EffectType::CuttingHair), 2);

    release();
    EXPECT_FALSE(scissors.isCuttingWool);
    EXPECT_FALSE(scissors.animator->getBool("Cut"));
    tools->ToggleGroomingElement(Type::Brush); // the step's clean-up takes the hair back
    EXPECT_EQ(activeEffects(EffectType::CuttingHair), 0);
    EXPECT_EQ(log.count("Clean up element: Scissors"), 1);
}

TEST_F(GroomingElementAnimatorTest, TheBrushPaintsThePetInThePickedColour) {
    GroomingElementAnimator& brush = startStep(Type::Brush);
    EXPECT_TRUE(PaintingManager::instance()->isPaintModeOn);
    EXPECT_TRUE(pet().paintingModel->activeSelf());
    EXPECT_EQ(brush.brush.color, kFirstColour);
    EXPECT_EQ(dripMaterial->color(), kFirstColour);
    // Picking a colour in mid-step has to reach both the brush and the drip material.
    PaintingManager::instance()->SelectColor(1);
    EXPECT_EQ(brush.brush.color, kSecondColour);
    EXPECT_EQ(dripMaterial->color(), kSecondColour);

    press(kPetCentre);
    EXPECT_TRUE(brush.isPainting);
    EXPECT_EQ(activeEffects(EffectType::Confetti), 1);
    EXPECT_LT(glm::distance(brush.transform().position(), glm::vec3(0.0f)), 1e-4f);
    EXPECT_LT(glm::distance(brush.transform().up(), glm::vec3(0.0f, 0.0f, -1.0f)), 1e-4f);
    auto& canvas = *pet().paintingModel->getComponent<engine::PaintCanvas>();
    EXPECT_EQ(canvas.paintTexture()->getPixel(256, 256), kSecondColour);
    runFrames(9);
    EXPECT_NEAR(brush.groomingProgress, 9.0f * kStepProgress, 1e-6f); // a contact step per painted frame

    brush.brush.color.a = 0.0f; // the canvas refuses a brush without alpha: no progress
    const float progress = brush.groomingProgress;
    runFrames(5);
    EXPECT_FLOAT_EQ(brush.groomingProgress, progress);
    release();
    EXPECT_FALSE(brush.isPainting);
}

TEST_F(GroomingElementAnimatorTest, SoapFoamFollowsThePet) {
    struct Case {
        int petID;
        EffectType foam;
    };
    // The rows share one tool and their order matters: the last one expects the panther foam only
    // because the row before it chose that.
    const Case cases[] = {{0, EffectType::WashingSoapBubbles},
                          {1, EffectType::WashingSoapBubbles_Elephant},
                          {2, EffectType::WashingSoapBubbles_Panther},
                          {7, EffectType::WashingSoapBubbles_Panther}}; // unknown: the previous choice
    for (const Case& c : cases) {
        PetsManager::instance()->currentPetModel->petID = c.petID;
        tools->ToggleGroomingElement(Type::Wash);
        EXPECT_EQ(tool(Type::Wash).soapBubblesType, c.foam) << c.petID;
    }
}

TEST_F(GroomingElementAnimatorTest, AResetToolHasNoPetUntilItsNextStep) {
    GroomingElementAnimator& dryer = startStep(Type::Dry);
    touch(dryer);
    press(kAway);
    runSeconds(0.5f);
    release();
    tools->ResetGroomingElements();
    EXPECT_FALSE(dryer.petsFurRenderer);
    EXPECT_FALSE(dryer.petsFurWindProperties);
    EXPECT_FLOAT_EQ(dryer.windT, 0.0f);

    // The reset hid the tool, so it is activated by hand to start it without a step having bound a
    // pet.
    dryer.gameObject().setActive(true);
    dryer.ToggleAnimation(true, nullptr); // no pet: nothing is taken from it
    EXPECT_FALSE(dryer.petsFurRenderer);
    dryer.ToggleAnimation(false, nullptr);
}

} // namespace
