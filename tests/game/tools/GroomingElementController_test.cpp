/*
 * Drives the tool controller through step changes, pointer drags, progress updates, finishing and
 * reset, and checks which tool is active, where it stands and what the interface shows. A step
 * start selects the tool, puts both spline parameters back to (0.5, 0.2) and refreshes icons and
 * bar; drags then change the parameters by a fixed amount per frame. The controller remembers the
 * last pointer position it recorded, and movement is the direction from there to the current one.
 * That memory outlives a step, so the order of presses, drags and step starts affects the expected
 * numbers.
 */
#include "GroomingWorld.h"
#include "engine/math/MathUtils.h"
#include "engine/ui/UIRect.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

using Type = GroomingElementType;

// Position checks compare the moving part of a tool with a point computed from the two spline
// parameters, which works because the level's splines are straight.
class GroomingElementControllerTest : public GroomingWorld {
protected:
    // The part that moves along the splines need not be the tool's root: for the hose it is the
    // child named Nozzle.
    engine::Transform& movable(Type type) const { return *tool(type).GetMovableTransform(); }
    /// Where the tool stands at parameters (x, y) of the level's straight splines.
    static glm::vec3 splinePoint(float x, float y) { return {-5.0f + 10.0f * x, 2.0f * y, 0.0f}; }
};

// Tools are stored in the order of their type values, so an index can stand for a type. Creation
// selects none of them, and all stay hidden until a step starts.
TEST_F(GroomingElementControllerTest, CreatesOneHiddenToolPerConfiguredModel) {
    ASSERT_EQ(tools->spawnedGroomingElements.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const GroomingElementModel& model = *tools->spawnedGroomingElements[i];
        EXPECT_EQ(model.groomingElementType, static_cast<Type>(i));
        EXPECT_EQ(model.obj->transform().parent(), &tools->transform());
        EXPECT_EQ(model.obj->transform().localPosition(), glm::vec3(0.0f));
        EXPECT_FALSE(model.obj->activeSelf());
        EXPECT_EQ(model.groomingElementAnimator->groomingElementType, model.groomingElementType);
        EXPECT_EQ(model.groomingElementTr.get(), model.groomingElementAnimator->GetMovableTransform());
    }
    EXPECT_EQ(tools->spawnedGroomingElements[0]->groomingElementTr->name(), "Nozzle");
    EXPECT_EQ(tools->spawnedGroomingElements[0]->initGroomingElementRot, glm::vec3(0.0f, 90.0f, 0.0f));
    EXPECT_FLOAT_EQ(tools->screenWidth, 1000.0f);
    EXPECT_FALSE(tools->currentGroomingElement);
}

TEST_F(GroomingElementControllerTest, EachStepStartsTheToolAtItsSplineStartWithItsIcons) {
    struct Case {
        Type type;
        std::vector<const engine::Sprite*> icons;
    };
    // Icons before the current step count as completed whether or not their step was played: the
    // last row jumps from Dry to Brush, and Scissors is still shown as completed.
    const Case cases[] = {
        {Type::Wash, {&currentIcon, &defaultIcon, &defaultIcon, &defaultIcon}},
        {Type::Dry, {&completedIcon, &currentIcon, &defaultIcon, &defaultIcon}},
        {Type::Brush, {&completedIcon, &completedIcon, &completedIcon, &currentIcon}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Taken before the switch, which replaces the current tool. It is empty in the first row,
        // as no step has run yet.
        const auto previous = tools->currentGroomingElement;
        tools->ToggleGroomingElement(c.type);

        EXPECT_EQ(tools->currentGroomingElement->groomingElementType, c.type);
        EXPECT_TRUE(tools->currentGroomingElement->obj->activeSelf());
        if (previous) {
            EXPECT_FALSE(previous->obj->activeSelf());
        }
        EXPECT_FLOAT_EQ(tools->xDeltaT, 0.5f);
        EXPECT_FLOAT_EQ(tools->yDeltaT, 0.2f);
        // With parameters (0.5, 0.2) the start lies at (0, 0.4, 0).
        EXPECT_LT(glm::distance(movable(c.type).position(), splinePoint(0.5f, 0.2f)), 1e-5f);
        // The spline's frame faces +x; the base rotation is applied first, inside it.
        const glm::quat expected =
            engine::lookRotation({1.0f, 0.0f, 0.0f}) *
            engine::quatFromEuler(tools->currentGroomingElement->initGroomingElementRot);
        // A quaternion and its negative describe the same rotation, so the absolute value of the
        // dot product is compared with 1.
        EXPECT_GT(std::abs(glm::dot(movable(c.type).rotation(), expected)), 1.0f - 1e-5f);
        // No progress has been earned yet; the bar shows its minimum.
        EXPECT_FLOAT_EQ(tools->progressBar->value(), 0.15f);
        EXPECT_FLOAT_EQ(tool(c.type).maxGroomingTime, 5.0f);
        EXPECT_EQ(tools->groomingTarget.get(), &pet().transform());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(tools->groomingUIStateModels[i].uiImage->sprite.texture, c.icons[i]->texture) << i;
            EXPECT_EQ(tools->groomingUIStateModels[i].isCompleted, c.icons[i] == &completedIcon) << i;
        }
        EXPECT_TRUE(menu->tutorialHolder->activeSelf());
    }
}

// Icons of steps the pet does not have are hidden, and the rest close up around the middle of the
// row, keeping their width and pitch.
TEST_F(GroomingElementControllerTest, TheStageRowShowsThePetsStepsSideBySideWithoutGaps) {
    // A row of four 0.2-wide icons at a pitch of 0.25.
    std::vector<engine::UIRect*> icons;
    for (int i = 0; i < 4; ++i) {
        auto& rect = tools->groomingUIStateModels[i].uiImage->gameObject().addComponent<engine::UIRect>();
        // Icon 0 spans 0.025 to 0.225, so its centre is 0.125; the others follow at 0.375, 0.625
        // and 0.875.
        rect.anchorMin = {0.025f + 0.25f * static_cast<float>(i), 0.0f};
        rect.anchorMax = {0.225f + 0.25f * static_cast<float>(i), 1.0f};
        icons.push_back(&rect);
    }
    // A reference, so that assigning to it below changes the pet's own steps before the next step
    // start reads them.
    auto& steps = PetsManager::instance()->currentPetModel->groomingProcesses;
    struct Case {
        std::vector<Type> steps;
        std::vector<float> centres; // of the four icons; negative when hidden
    };
    // Three steps at a pitch of 0.25 centre on 0.25, 0.5 and 0.75, so Brush takes the third place
    // although its index is 3. The full row comes last to show that the earlier, narrower layouts
    // did not lose the original positions.
    const Case cases[] = {
        {{Type::Wash, Type::Dry, Type::Brush}, {0.25f, 0.5f, -1.0f, 0.75f}},
        {{Type::Wash, Type::Brush}, {0.375f, -1.0f, -1.0f, 0.625f}},
        {{Type::Wash, Type::Dry, Type::Scissors, Type::Brush}, {0.125f, 0.375f, 0.625f, 0.875f}},
    };
    for (const Case& c : cases) {
        steps = c.steps;
        tools->ToggleGroomingElement(Type::Wash);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(::testing::Message() << c.steps.size() << " steps, icon " << i);
            EXPECT_EQ(icons[i]->gameObject().activeSelf(), c.centres[i] >= 0.0f);
            if (c.centres[i] >= 0.0f) {
                EXPECT_NEAR((icons[i]->anchorMin.x + icons[i]->anchorMax.x) * 0.5f, c.centres[i], 1e-5f);
                EXPECT_NEAR(icons[i]->anchorMax.x - icons[i]->anchorMin.x, 0.2f, 1e-5f);
            }
        }
    }
}

TEST_F(GroomingElementControllerTest, DragDirectionNotSpeedMovesTheTool) {
    struct Case {
        glm::vec2 perFrame;
        int frames;
        float x, y;
    };
    // At 64 frames a second this is 0.3125, which keeps 0.5 + third and 0.2 + third below 1, so
    // the end of the spline does not interfere.
    const float third = 20.0f * kStep;
    // The pointer's direction is normalised, so 1 and 250 pixels per frame give the same result.
    // On the diagonal each axis gets 1/sqrt(2) of a step: ten frames lower both by about 0.11, to
    // 0.39 and 0.09. Twenty frames would push y below 0.
    const Case cases[] = {
        {{1.0f, 0.0f}, 20, 0.5f + third, 0.2f},   // one pixel per frame
        {{250.0f, 0.0f}, 20, 0.5f + third, 0.2f}, // as far as a fast drag
        {{0.0f, 3.0f}, 20, 0.5f, 0.2f + third},
        {{-40.0f, -40.0f},
         10,
         0.5f - 10.0f * kStep / std::sqrt(2.0f),
         0.2f - 10.0f * kStep / std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.perFrame.x << ", " << c.perFrame.y);
        tools->ToggleGroomingElement(Type::Wash);
        // A press off the interface records its position, so the press frame itself moves nothing
        // and only the dragged frames count.
        press({500.0f, 300.0f});
        drag(c.perFrame, c.frames);
        release();
        EXPECT_NEAR(tools->xDeltaT, c.x, 1e-5f);
        EXPECT_NEAR(tools->yDeltaT, c.y, 1e-5f);
        EXPECT_LT(glm::distance(movable(Type::Wash).position(), splinePoint(c.x, c.y)), 1e-4f);
    }
}

TEST_F(GroomingElementControllerTest, DraggingPastTheEndPinsTheParameterWithoutOvershoot) {
    tools->ToggleGroomingElement(Type::Dry);
    press({500.0f, 300.0f});
    drag({-5.0f, 0.0f}, 128); // two seconds to the left: the spline's start is reached after half a second
    EXPECT_FLOAT_EQ(tools->xDeltaT, 0.0f);
    // The parameter reached 0 after 32 frames, and the 96 left over must not pile up. One frame to
    // the right therefore gives exactly one step.
    drag({5.0f, 0.0f}, 1);
    EXPECT_FLOAT_EQ(tools->xDeltaT, kStep);
    drag({0.0f, 0.0f}, 3); // holding still moves nothing
    EXPECT_FLOAT_EQ(tools->xDeltaT, kStep);
}

// Work and movement are separate: a press on the interface does not start the tool's animation,
// yet holding the finger still steers the tool.
TEST_F(GroomingElementControllerTest, APressOnTheInterfaceStartsNoWorkButHoldingMovesTheTool) {
    tools->ToggleGroomingElement(Type::Wash);
    press(kOverUI);
    EXPECT_FALSE(tool(Type::Wash).playingAnim);
    // The press recorded no position, so its frame already moves from the origin toward it (diagonally).
    EXPECT_FLOAT_EQ(tools->xDeltaT, 0.5f + kStep / std::sqrt(2.0f));
    // By now a position has been recorded, so these eight frames move purely along x and add a
    // full step each.
    drag({1.0f, 0.0f}, 8);
    EXPECT_FLOAT_EQ(tools->xDeltaT, 0.5f + kStep / std::sqrt(2.0f) + 8.0f * kStep);
    release();

    press({500.0f, 300.0f});
    EXPECT_TRUE(tool(Type::Wash).playingAnim);
    release();
    EXPECT_FALSE(tool(Type::Wash).playingAnim);
}

// Both tools are placed by the pointer's ray on the pet. When the ray misses, they have to stay
// put, and the spline parameters may not drift either.
TEST_F(GroomingElementControllerTest, ScissorsNeverMoveAlongTheSplinesAndTheBrushOnlyAtItsStart) {
    for (const Type type : {Type::Brush, Type::Scissors}) {
        SCOPED_TRACE(static_cast<int>(type));
        tools->ToggleGroomingElement(type);
        const glm::vec3 start = movable(type).position();
        press({900.0f, 900.0f}); // beside the pet: the ray hits nothing
        drag({10.0f, 0.0f}, 5);
        release();
        EXPECT_EQ(movable(type).position(), start);
        EXPECT_FLOAT_EQ(tools->xDeltaT, 0.5f);
    }
    // Only the brush is set on the splines at its step start; it still stands there after the
    // scissors' step.
    EXPECT_LT(glm::distance(movable(Type::Brush).position(), splinePoint(0.5f, 0.2f)), 1e-5f);
}

TEST_F(GroomingElementControllerTest, AStepStartFollowsThePointerSinceItsLastRecordedPosition) {
    tools->ToggleGroomingElement(Type::Wash);
    press({500.0f, 300.0f});
    drag({10.0f, 0.0f}, 10); // recorded last at (600, 300)
    release();
    // Moving without a finger down is not recorded, so the controller still remembers (600, 300).
    engine::Input::pointerMove({800.0f, 300.0f});
    runFrames(1);

    tools->ToggleGroomingElement(Type::Dry);
    // The 200 pixels since then count only as a direction to the right: the new step starts one
    // frame's step further, at 0.5 + 1/64.
    EXPECT_FLOAT_EQ(tools->xDeltaT, 0.5f + kStep);
    EXPECT_FLOAT_EQ(tools->yDeltaT, 0.2f);
    EXPECT_LT(glm::distance(movable(Type::Dry).position(), splinePoint(0.5f + kStep, 0.2f)), 1e-5f);
}

// The horizontal spline is checked first, and a missing one ends the movement step. With both
// gone, only the horizontal message is added and the vertical count stays at 3.
TEST_F(GroomingElementControllerTest, MissingSplinesAreReportedAtEveryMovementStep) {
    tools->ToggleGroomingElement(Type::Wash);
    const glm::vec3 start = movable(Type::Wash).position();
    tools->currentMovementSpline_Vertical.reset();
    press({500.0f, 300.0f});
    drag({1.0f, 0.0f}, 3);
    EXPECT_EQ(log.count("Current vertical movement spline not set!"), 3);
    tools->currentMovementSpline_Horizontal.reset();
    drag({1.0f, 0.0f}, 2);
    EXPECT_EQ(log.count("Current horizontal movement spline not set!"), 2);
    EXPECT_EQ(log.count("Current vertical movement spline not set!"), 3);
    EXPECT_EQ(movable(Type::Wash).position(), start);
}

TEST_F(GroomingElementControllerTest, PointerInputIsIgnoredWithoutAToolOrOutsideTheRunningGame) {
    // Must pass without a current tool; there is nothing to check except that it returns.
    press({500.0f, 300.0f}); // no tool yet
    release();
    tools->ToggleGroomingElement(Type::Wash);
    // The earlier press may have influenced the start, so the value is read here and not assumed
    // to be 0.5.
    const float x = tools->xDeltaT;
    GameManager::instance()->GameFinished();
    press({500.0f, 300.0f});
    drag({5.0f, 0.0f}, 4);
    EXPECT_FALSE(tool(Type::Wash).playingAnim);
    EXPECT_FLOAT_EQ(tools->xDeltaT, x);
}

TEST_F(GroomingElementControllerTest, TheBarShowsAtLeastFifteenPercentAndTheCompletionEffectOncePerStep) {
    tools->ToggleGroomingElement(Type::Wash);
    struct Case {
        float progress;
        float shown;
        int effects; // completion effects shown so far
    };
    // The rows build on each other within one step. The bar is held between 0.15 and 1, so 0.10
    // shows 0.15 and 1.2 shows 1. The effect needs more than 0.95: that value itself triggers
    // nothing, 0.96 does, and later updates add no second one.
    const Case cases[] = {{0.10f, 0.15f, 0}, {0.5f, 0.5f, 0},   {0.95f, 0.95f, 0},
                          {0.96f, 0.96f, 1}, {0.97f, 0.97f, 1}, {1.2f, 1.0f, 1}};
    for (const Case& c : cases) {
        tools->UpdateGroomingProgress(c.progress);
        EXPECT_FLOAT_EQ(tools->progressBar->value(), c.shown) << c.progress;
        EXPECT_EQ(activeEffects(EffectType::GroomingStepCompleted), c.effects) << c.progress;
    }
    const auto& pool = EffectsManager::instance()->spawnedEffects.at(EffectType::GroomingStepCompleted);
    EXPECT_LT(glm::distance(pool.front()->obj->transform().position(), glm::vec3(0.0f, 0.0f, -2.0f)), 1e-5f);

    // A new step allows the effect again; the total is 2 because the first one is still active.
    tools->ToggleGroomingElement(Type::Dry);
    tools->UpdateGroomingProgress(0.99f);
    EXPECT_EQ(activeEffects(EffectType::GroomingStepCompleted), 2);
}

TEST_F(GroomingElementControllerTest, AMissingToolTypeKeepsThePreviousToolForTheNewStep) {
    tools->ToggleGroomingElement(Type::Dry);
    // Index 3 is the brush, as tools are stored by type value.
    tools->spawnedGroomingElements.erase(tools->spawnedGroomingElements.begin() + 3); // no brush
    // Moved off the start value to show that the parameters are reset even when no matching tool
    // is found.
    tools->xDeltaT = 0.9f;
    tools->ToggleGroomingElement(Type::Brush);
    EXPECT_EQ(tools->currentGroomingElement->groomingElementType, Type::Dry);
    EXPECT_TRUE(tools->currentGroomingElement->obj->activeSelf());
    EXPECT_FLOAT_EQ(tools->xDeltaT, 0.5f);
    EXPECT_EQ(tools->groomingUIStateModels[3].uiImage->sprite.texture, currentIcon.texture);
}

// After the game has ended, finishing must leave tool, paint mode and icons as they are. While it
// runs, finishing hides and cleans up the tool, completes all icons and leaves paint mode.
TEST_F(GroomingElementControllerTest, FinishingClosesTheGroomingOnlyWhileTheGameRuns) {
    tools->ToggleGroomingElement(Type::Brush);
    GameManager::instance()->GameFinished();
    tools->FinishGrooming();
    EXPECT_TRUE(tools->currentGroomingElement->obj->activeSelf());
    EXPECT_TRUE(PaintingManager::instance()->isPaintModeOn);
    EXPECT_FALSE(tools->groomingUIStateModels[3].isCompleted);

    GameManager::instance()->StartGame(true);
    tools->FinishGrooming();
    EXPECT_FALSE(tools->currentGroomingElement->obj->activeSelf());
    EXPECT_EQ(log.count("Clean up element: Brush"), 1);
    for (const GroomingUIStateModel& state : tools->groomingUIStateModels) {
        EXPECT_TRUE(state.isCompleted);
        EXPECT_EQ(state.uiImage->sprite.texture, completedIcon.texture);
    }
    EXPECT_FALSE(pet().canTriggerAnim);
    EXPECT_FALSE(PaintingManager::instance()->isPaintModeOn);
    // The holders go about one second after finishing: still visible at 0.9 s, hidden by 1.1 s.
    runSeconds(0.9f);
    EXPECT_TRUE(menu->groomingStagesHolder->activeSelf());
    runSeconds(0.2f);
    EXPECT_FALSE(menu->groomingStagesHolder->activeSelf());
    EXPECT_FALSE(menu->groomingProgressHolder->activeSelf());
}

TEST_F(GroomingElementControllerTest, ResetHidesAndUnbindsEveryTool) {
    tools->ToggleGroomingElement(Type::Wash);
    press({500.0f, 300.0f});
    runSeconds(0.5f);
    body().setPosition(movable(Type::Wash).position());
    runSeconds(0.5f);
    release();
    // Without earned progress the zero checks after the reset would prove nothing.
    ASSERT_GT(tool(Type::Wash).groomingProgress, 0.0f);

    tools->ResetGroomingElements();
    for (const auto& model : tools->spawnedGroomingElements) {
        EXPECT_FALSE(model->obj->activeSelf());
        EXPECT_FLOAT_EQ(model->groomingElementAnimator->groomingProgress, 0.0f);
        EXPECT_FALSE(model->groomingElementAnimator->currentPetModel);
    }
    // The reset keeps the current tool selected, so asking for the last progress still works and
    // has to give 0, not the old score.
    EXPECT_EQ(tools->currentGroomingElement->groomingElementType, Type::Wash);
    EXPECT_FLOAT_EQ(tools->GetLastElementGroomingProgress(), 0.0f);
    // Foam outlives a release by ten seconds, but a reset takes it away at once.
    EXPECT_EQ(activeEffects(EffectType::WashingSoapBubbles), 0);
}

TEST_F(GroomingElementControllerTest, TheStepSequenceDrivesTheTools) {
    level().SetupGroomingSteps(0);
    EXPECT_EQ(tools->currentGroomingElement->groomingElementType, Type::Wash);
    press({500.0f, 300.0f});
    body().setPosition(movable(Type::Wash).position());
    // One second of contact earns about 0.2, comfortably above the 0.1 required below.
    runSeconds(1.0f);
    release();
    const float washed = tool(Type::Wash).groomingProgress;
    ASSERT_GT(washed, 0.1f);

    for (const Type next : {Type::Dry, Type::Scissors, Type::Brush}) {
        level().MoveToNextGroomingProcess();
        runSeconds(0.5f);
        EXPECT_EQ(tools->currentGroomingElement->groomingElementType, next);
        EXPECT_TRUE(tools->currentGroomingElement->obj->activeSelf());
    }
    // The later steps ran without a press and earned nothing, so the total equals the washing
    // progress alone.
    EXPECT_FLOAT_EQ(level().totalGroomingScore, washed);

    level().MoveToNextGroomingProcess(); // past the last step: the tools finish and reset
    for (const auto& model : tools->spawnedGroomingElements) {
        EXPECT_FALSE(model->obj->activeSelf());
        EXPECT_FLOAT_EQ(model->groomingElementAnimator->groomingProgress, 0.0f);
    }
    // Resetting the tools clears their progress but leaves the completed icons in place.
    EXPECT_TRUE(tools->groomingUIStateModels[3].isCompleted);
    EXPECT_FALSE(PaintingManager::instance()->isPaintModeOn);
}

TEST_F(GroomingElementControllerTest, ATapWithinOneFrameStartsAndEndsTheWork) {
    tools->ToggleGroomingElement(Type::Wash);
    body().setPosition(movable(Type::Wash).position());
    // Both events are queued before a frame runs, unlike with press(), which runs one itself. The
    // controller therefore sees the finger go down and up within a single frame.
    engine::Input::pointerDown({500.0f, 300.0f});
    engine::Input::pointerUp({500.0f, 300.0f});
    runFrames(1);
    EXPECT_FALSE(tool(Type::Wash).playingAnim) << "no finger is down";
    // The tap may have earned a little, so the value is stored and only checked for staying the
    // same.
    const float banked = tool(Type::Wash).groomingProgress;
    runSeconds(1.0f);
    EXPECT_FLOAT_EQ(tool(Type::Wash).groomingProgress, banked) << "no progress without a finger";
    EXPECT_EQ(activeEffects(EffectType::WashingWater), 0) << "the water stopped";
}

TEST_F(GroomingElementControllerTest, EveryToolsEffectsEndWithItsStep) {
    // Counts the pool entries whose object is active, so an effect that has merely stopped
    // emitting still counts as in use.
    const auto inUse = [](EffectType type) {
        const auto& pool = EffectsManager::instance()->spawnedEffects.at(type);
        return std::count_if(pool.begin(), pool.end(), [](const auto& e) { return e->obj->activeSelf(); });
    };
    struct Case {
        Type type;
        std::vector<EffectType> effects;
    };
    const Case cases[] = {{Type::Wash, {EffectType::WashingWater, EffectType::WashingSoapBubbles}},
                          {Type::Dry, {EffectType::HairDryerWind}},
                          {Type::Brush, {EffectType::Confetti}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        tools->ToggleGroomingElement(c.type);
        // Pressing on the pet's centre lets the brush's ray hit, and moving the body onto the tool
        // gives the hose and dryer their contact, so one sequence serves all rows.
        press(kPetCentre);
        body().setPosition(movable(c.type).position());
        runSeconds(0.5f);
        ASSERT_GT(inUse(c.effects.front()), 0);
        // Switching steps must end the effects immediately, although after a plain release water
        // and foam may linger. Scissors follow because none of the listed effects are theirs.
        tools->ToggleGroomingElement(Type::Scissors); // the step ends with the finger still down
        for (const EffectType effect : c.effects) {
            EXPECT_EQ(inUse(effect), 0) << static_cast<int>(effect);
        }
        release();
    }
}

} // namespace
