/*
 * Plays grooming days in a simulated shop and checks what one level does during them: which area,
 * chair and camera position belong to a step, how pets are scored, how the washing puddle moves
 * and how the chair turns. A day is set up through the shop's fields and the preferences, opened
 * with openDay(), and then driven by startGrooming() and finishStep() or by playDay(). Settings
 * have to be in place before openDay(). Scores are read back from the analytics events, the rest
 * directly from the level.
 */
#include "engine/math/MathUtils.h"
#include "engine/storage/Preferences.h"
#include "game/ShopWorld.h"

#include <gtest/gtest.h>

namespace {

class LevelControllerTest : public ShopWorld {
protected:
    // The enum value is the index, so the level's scene models have to be stored in the order of
    // GroomingElementType.
    static engine::Transform& chair(GroomingElementType type) {
        return *level().groomingSceneModels[static_cast<int>(type)].groomingChairTr;
    }
    static engine::Transform& puddle() { return *level().washingPuddleTr; }
    /// The design events' scores, one per groomed pet.
    std::vector<float> petScores() const {
        std::vector<float> scores;
        for (const auto& event : events()) {
            // Progression events are skipped because only the design events are read for a score
            // inside their fields.
            if (event["event"] == "design") {
                scores.push_back(event["fields"]["score"].get<float>());
            }
        }
        return scores;
    }
};

TEST_F(LevelControllerTest, StepsRunInListOrderEachOnItsOwnAreaChairAndCameraPosition) {
    using enum GroomingElementType;
    shop.petSteps[0] = {Wash, Scissors, Brush};
    openDay();
    startGrooming();
    const ScenePosType positions[] = {ScenePosType::Washing, ScenePosType::Grooming, ScenePosType::Painting};
    const GroomingElementType steps[] = {Wash, Scissors, Brush};
    for (int i = 0; i < 3; ++i) {
        const GroomingElementType step = steps[i];
        // startGrooming() already began the first step, so only the later ones need the previous
        // step finished.
        if (i > 0) {
            finishStep();
        }
        EXPECT_EQ(level().currentGroomingStep, step);
        EXPECT_EQ(tools().toggled.back(), step);
        EXPECT_EQ(tools().toggled.size(), static_cast<size_t>(i + 1));
        // Exactly the area of the current step may be visible; the loop also catches one left open
        // by the step before.
        for (const GroomingSceneModel& area : level().groomingSceneModels) {
            EXPECT_EQ(area.sceneHolder->activeSelf(), area.groomingType == step) << "step " << i;
        }
        EXPECT_EQ(level().GetGroomingPivot().get(), &chair(step));
        EXPECT_EQ(pet(0).transform().parent(), &chair(step)) << "the pet sits on the step's chair";
        EXPECT_NEAR(
            engine::angleBetween(chair(step).localRotation(), engine::quatFromEuler(0.0f, 130.0f, 0.0f)),
            0.0f, 0.01f);
        EXPECT_EQ(puddle().gameObject().activeSelf(), step == Wash);
        // The camera gets 0.2 seconds to arrive, after which its position has to equal the
        // configured one exactly.
        runSeconds(0.2f);
        const auto& expected =
            CameraController::instance()->cameraScenePositions[static_cast<int>(positions[i])];
        EXPECT_EQ(engine::Camera::main()->transform().position(), expected.pos) << "step " << i;
    }
    // Finishing the third and last step closes the request: the tools are told once and the pet
    // leaves the chair.
    finishStep();
    EXPECT_EQ(tools().finished, 1);
    EXPECT_EQ(tools().resets, 1);
    EXPECT_EQ(pet(0).transform().parent(), nullptr) << "off the chair";
    EXPECT_TRUE(levels().currentGroomingRequest->isCompleted);
    EXPECT_TRUE(quiet());
}

TEST_F(LevelControllerTest, ThePetScoreIsTheDaysRunningTotalOverItsSteps) {
    struct Case {
        std::vector<GroomingElementType> steps;
        float progress;
        std::vector<float> scores; // the day's two pets
    };
    using enum GroomingElementType;
    // A score is the progress summed since the day began, divided by the number of the pet's
    // steps. With three steps at 0.004 the first pet has 0.012 / 3 = 0.004 and the second 0.024 /
    // 3 = 0.008. With one step the totals are 0.004 and 0.008, both under the limit, so both score
    // 0.
    const Case cases[] = {
        {{Wash}, 0.5f, {0.5f, 1.0f}},        // the second pet's score includes the first one's step
        {{Wash, Dry}, 0.25f, {0.25f, 0.5f}}, // (0.25 + 0.25 + 0.25 + 0.25) / 2
        {{Wash}, 0.004f, {0.0f, 0.0f}},      // totals below 0.01 score 0
        {{Wash, Dry, Brush}, 0.004f, {0.004f, 0.008f}}, // 0.012 is enough
    };
    for (const Case& c : cases) {
        shop.petSteps[0] = c.steps;
        // Day 2 is the one with two pets. It is set again in every pass because playing a day
        // moves the stored number on.
        engine::Preferences::setInt("key_game_lvl", 2);
        std::filesystem::remove(engine::Analytics::file());
        openDay();
        playDay(c.progress);
        const auto scores = petScores();
        ASSERT_EQ(scores.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_NEAR(scores[i], c.scores[i], 1e-5f) << c.steps.size() << " steps at " << c.progress;
        }
    }
    EXPECT_TRUE(quiet());
}

TEST_F(LevelControllerTest, ThePuddleRisesWhileThePetIsWashedAndDrainsDuringTheWashingStep) {
    engine::Preferences::setInt("key_game_lvl", 2);
    openDay();
    startGrooming();
    const glm::vec3 start = puddle().localPosition();
    // The wash trigger has to come before each frame; without it the puddle only falls. Rising by
    // 1 and falling by 0.3 leaves a net 0.7 per second.
    for (int frame = 0; frame < 50; ++frame) {
        levels().TriggerWashingPet();
        runFrames(1);
    }
    EXPECT_NEAR(level().puddleT, 50 * kStep * 0.7f, 0.02f) << "rise 1 less fall 0.3 per second";
    // The level moves the height linearly from -0.2 upwards, so at 0.7 the puddle lies near 0.01.
    EXPECT_NEAR(puddle().localPosition().y, -0.2f + 0.3f * level().puddleT, 0.01f);
    EXPECT_FLOAT_EQ(puddle().localPosition().x, start.x);
    EXPECT_FLOAT_EQ(puddle().localPosition().z, start.z);
    // Half a second without a trigger drains 0.3 * 0.5 = 0.15, leaving about 0.55.
    runSeconds(0.5f);
    EXPECT_NEAR(level().puddleT, 0.7f - 0.15f, 0.03f);

    levels().MoveToNextGroomingProcess();
    runUntil([] { return level().currentGroomingStep != GroomingElementType::Wash; });
    runFrames(1);
    EXPECT_FALSE(puddle().gameObject().activeSelf()) << "hidden within a frame of the switch";
    // Read after the puddle was hidden, so the later comparison covers only time spent outside
    // washing.
    const float left = level().puddleT;
    while (!levels().currentGroomingRequest->isCompleted) {
        finishStep();
    }

    // A change of the current request marks the next pet; only then can grooming start again.
    const auto first = levels().currentGroomingRequest;
    ASSERT_TRUE(runUntil([&] { return levels().currentGroomingRequest != first; }));
    EXPECT_FLOAT_EQ(level().puddleT, left) << "nothing drains outside the washing step";
    startGrooming();
    EXPECT_TRUE(puddle().gameObject().activeSelf());
    // The tolerance allows for the draining that resumes as soon as the washing step is active.
    EXPECT_NEAR(level().puddleT, left, 0.01f) << "the next washing step starts where the last one left";
}

TEST_F(LevelControllerTest, TheChairTurnsAStepPerCallAndEveryStepStartsItAt130Degrees) {
    openDay();
    startGrooming();
    // Ten turns one way and one back leave nine steps of 2 degrees, so the yaw is 148.
    for (int i = 0; i < 10; ++i) {
        levels().RotateShopsGroomingChair(true);
    }
    levels().RotateShopsGroomingChair(false);
    const auto yaw = [] { return engine::eulerAngles(chair(GroomingElementType::Wash).localRotation()).y; };
    EXPECT_NEAR(yaw(), 130.0f + 9 * 2.0f, 1e-3f);
    // Starting the step again has to discard those 18 degrees.
    level().SetGroomingStep(0);
    runFrames(1);
    EXPECT_NEAR(yaw(), 130.0f, 1e-3f);
}

} // namespace
