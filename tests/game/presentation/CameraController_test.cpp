/*
 * Checks the camera's movements: the eased transition between scene positions, following a target
 * inside a box, the opening countdown flight and the smoothed offset. loadMain() builds a main
 * scene with a menu, a game manager and the camera, and lets each test adjust the controller
 * before it runs. Time passes only through the frame helpers, so positions can be compared with
 * values computed for an exact frame. Following and the countdown are tied to the game manager's
 * state, which the tests either set or watch.
 */
#include "../core/GameWorld.h"
#include "engine/math/MathUtils.h"
#include "game/core/GameManager.h"
#include "game/presentation/CameraController.h"

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::GameObject;

namespace {

// Compares each axis on its own, so the tolerance is a box around the expected point and not a
// distance.
MATCHER_P2(Near, expected, tolerance, "") {
    return glm::all(glm::lessThanEqual(glm::abs(arg - expected), glm::vec3(tolerance)));
}

class CameraControllerTest : public GameWorld {
protected:
    // Eight frames make one second, and times that are multiples of the step carry no rounding
    // error.
    CameraControllerTest() : GameWorld(0.125f) {}

    /// The main scene with a menu, a game manager and the camera set up by `configure`.
    void loadMain(std::function<void(CameraController&)> configure = {}) {
        // The callback is captured by value, so the scene builder does not depend on the parameter
        // of loadMain() staying alive.
        loadMainScene([configure](engine::Scene&) {
            addMenu();
            GameObject::create("Game").addComponent<GameManager>();
            engine::Camera& camera = addMainCamera();
            CameraController& controller = camera.gameObject().addComponent<CameraController>();
            // The callback runs after these defaults and may replace them. Painting has no entry,
            // which the transition test relies on.
            controller.cameraScenePositions = {
                {ScenePosType::Default, {0.0f, 2.0f, -4.0f}, {10.0f, 0.0f, 0.0f}},
                {ScenePosType::Washing, {0.0f, 0.0f, 10.0f}, {0.0f, 90.0f, 0.0f}}};
            if (configure) {
                configure(controller);
            }
        });
    }

    static CameraController& camera() { return *CameraController::instance(); }
};

TEST_F(CameraControllerTest, TransitionEasesInAndIgnoresRequestsUnderWay) {
    loadMain();
    camera().TransitionCameraToPos(ScenePosType::Washing);
    EXPECT_TRUE(camera().isCameraTransitioning);
    runFrames(3); // t = 0.5
    // The easing is 1 - cos(t * pi / 2). Time runs one step ahead of the frames, so three frames
    // give t = 4 * 0.125 = 0.5, and about 0.293 of the way is covered.
    const float covered = 1.0f - std::cos(glm::quarter_pi<float>());
    EXPECT_THAT(camera().transform().position(), Near(glm::vec3(0.0f, 0.0f, 10.0f * covered), 1e-5f));
    // The rotation starts from the identity and uses the same eased fraction as the position.
    const glm::quat halfway = engine::nlerp(glm::quat(1, 0, 0, 0), engine::quatFromEuler(0, 90, 0), covered);
    EXPECT_LT(engine::angleBetween(camera().transform().rotation(), halfway), 0.01f);

    // Asked for in mid-flight, this has to be ignored: the camera still ends at the washing
    // position below.
    camera().TransitionCameraToPos(ScenePosType::Default);
    runFrames(4); // t = 1: the last eased step
    EXPECT_TRUE(camera().isCameraTransitioning);
    // The flag falls one frame after the last step, so anyone waiting for it sees the camera
    // already in place.
    runFrames(1);
    EXPECT_FALSE(camera().isCameraTransitioning) << "one second plus one frame";
    EXPECT_EQ(camera().transform().position(), glm::vec3(0.0f, 0.0f, 10.0f))
        << "the second request was dropped";
    EXPECT_LT(engine::angleBetween(camera().transform().rotation(), engine::quatFromEuler(0, 90, 0)), 0.01f);

    camera().TransitionCameraToPos(ScenePosType::Painting);
    EXPECT_FALSE(camera().isCameraTransitioning) << "no entry for the type";
}

TEST_F(CameraControllerTest, FollowRunsInTheStatesOfItsStepAndStaysInTheBox) {
    struct Case {
        bool onlyOnLate;
        std::vector<bool> startThen; // StartGame, then GameFinished when the second entry is true
        bool follows;
    };
    // Following needs a started game. With onlyOnLate it stops again once the game is finished;
    // without it, it goes on.
    const Case cases[] = {
        {false, {}, false},   {false, {true}, true},       {false, {true, true}, true},
        {true, {true}, true}, {true, {true, true}, false},
    };
    for (const Case& c : cases) {
        // Every case loads the scene anew, so neither the camera's position nor the game state
        // carries over.
        loadMain([&c](CameraController& controller) {
            controller.cameraOffset = {0.0f, 5.0f, -10.0f};
            controller.moveBoundaries = {-5.0f, 5.0f, 0.0f, 10.0f, -20.0f, 20.0f};
            controller.onlyOnLate = c.onlyOnLate;
        });
        GameObject& target = GameObject::create("Target");
        // Target plus offset is (100, 5, -10). The boundaries are pairs of minimum and maximum for
        // x, y and z, so x is cut to 5 and the camera settles at (5, 5, -10).
        target.transform().setPosition({100.0f, 0.0f, 0.0f});
        camera().SetTarget(&target.transform());
        if (!c.startThen.empty()) {
            GameManager::instance()->StartGame(false);
        }
        if (c.startThen.size() > 1) {
            GameManager::instance()->GameFinished();
        }
        // The camera approaches its goal gradually; six seconds bring it within the tolerance of
        // 0.01.
        runSeconds(6.0f);
        const glm::vec3 expected = c.follows ? glm::vec3(5.0f, 5.0f, -10.0f) : glm::vec3(0.0f);
        EXPECT_THAT(camera().transform().position(), Near(expected, 0.01f))
            << "onlyOnLate " << c.onlyOnLate << ", state "
            << static_cast<int>(GameManager::instance()->gameState());
    }
}

TEST_F(CameraControllerTest, CountdownCountsFliesAndStartsTheGameOnce) {
    GameObject* labelObject = nullptr;
    // The builder hands the label's object out through the captured pointer, because the object
    // starts hidden and the test has to watch it being shown.
    loadMain([&labelObject](CameraController& controller) {
        labelObject = &GameObject::create("Countdown");
        labelObject->setActive(false);
        controller.countDownText = labelObject->addComponent<engine::Text>();
        controller.startInitPos = {0.0f, 10.0f, -10.0f};
        controller.startEndPos = {0.0f, 2.0f, -4.0f};
        controller.startInitRot = {40.0f, 0.0f, 0.0f};
        controller.startEndRot = {10.0f, 0.0f, 0.0f};
    });
    engine::Text& label = *camera().countDownText;
    camera().StartCountDown();
    EXPECT_TRUE(labelObject->activeSelf());
    EXPECT_TRUE(MenuManager::instance()->gamePlayPanel->activeSelf());

    // The first number is set by the call itself, before any frame, so it is recorded here.
    std::vector<std::string> shown{label.text};
    // The limit of 100 frames, 12.5 seconds, ends the loop if the game never starts.
    for (int frame = 0; frame < 100 && GameManager::instance()->gameState() != GameState::Started; ++frame) {
        runFrames(1);
        if (label.text != shown.back()) {
            shown.push_back(label.text);
        }
    }
    // The decrement that would show 0 falls on the flight's last frame; "GO!" replaces it.
    std::erase(shown, "0");
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1", "GO!"}));
    EXPECT_EQ(camera().transform().position(), glm::vec3(0.0f, 2.0f, -4.0f));
    EXPECT_NEAR(camera().transform().eulerAngles().x, 10.0f, 1e-3f);
    EXPECT_TRUE(labelObject->activeSelf());
    runSeconds(0.5f);
    EXPECT_FALSE(labelObject->activeSelf()) << "hidden half a second after GO!";

    // By now the first run is long over, so a label that shows again could only come from the
    // second call.
    runSeconds(4.0f);
    camera().StartCountDown();
    EXPECT_FALSE(labelObject->activeSelf()) << "a countdown runs once";
}

TEST_F(CameraControllerTest, CountdownWithoutCountingStartsTheGameAtOnce) {
    loadMain([](CameraController& controller) {
        controller.hasCountdown = false;
        controller.startEndPos = {1.0f, 2.0f, 3.0f};
    });
    // No frame runs between this call and the checks, so the state and the final position have to
    // be set within the call.
    camera().StartCountDown();
    EXPECT_EQ(GameManager::instance()->gameState(), GameState::Started);
    EXPECT_EQ(camera().transform().position(), glm::vec3(1.0f, 2.0f, 3.0f));
}

TEST_F(CameraControllerTest, OffsetsAreSmoothedAndPlacedInTheBox) {
    loadMain([](CameraController& controller) {
        controller.cameraOffset = {0.0f, 5.0f, -10.0f};
        controller.moveBoundaries = {-5.0f, 5.0f, 0.0f, 10.0f, -20.0f, 20.0f};
    });
    EXPECT_EQ(camera().curOffset, glm::vec3(0.0f, 5.0f, -10.0f)) << "the configured offset at creation";
    // The request to apply at once moves the camera within the call, still held inside the box: x
    // is cut from 20 to 5 and y raised from -3 to 0.
    camera().SetCurrentOffset({20.0f, -3.0f, 0.0f}, true);
    EXPECT_EQ(camera().transform().position(), glm::vec3(5.0f, 0.0f, 0.0f));
    // Each call moves the offset part of the way back to the configured one; forty frames are five
    // seconds.
    for (int i = 0; i < 40; ++i) {
        camera().UpdateOffset();
        runFrames(1);
    }
    EXPECT_THAT(camera().curOffset, Near(glm::vec3(0.0f, 5.0f, -10.0f), 0.01f));
}

} // namespace
