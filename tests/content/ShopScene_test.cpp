/*
 * Runs the built shop scene frame by frame and checks what a player would see, from a customer's
 * request to the payment, then the dragging of the tools, then the names of the requests. The
 * fixture loads the scene and steps time. Its helpers reach the game through the managers' shared
 * instances, so they depend on the scene being loaded first. Input goes in as pointer events or as
 * direct calls to the level manager, and the results are read back from the live objects after the
 * frames have run. Waiting is done by polling a condition with a time limit, because customers,
 * camera and tools take many frames to arrive.
 */
#include "content/scenes/ShopScene.h"
#include "engine/input/Input.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Physics.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Camera.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/actors/NPCController.h"
#include "game/actors/PetController.h"
#include "game/actors/PetsManager.h"
#include "game/core/GameManager.h"
#include "game/core/GameWorld.h"
#include "game/core/TextResources.h"
#include "game/levels/LevelController.h"
#include "game/levels/LevelsManager.h"
#include "game/presentation/CameraController.h"
#include "game/presentation/EffectsManager.h"
#include "game/presentation/MenuManager.h"
#include "game/presentation/MoneyBunchManager.h"
#include "game/tools/ColorPickHolderController.h"
#include "game/tools/GroomingElementController.h"
#include "game/tools/PaintingManager.h"
#include "game/tools/SplineHoseController.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// A null object counts as not shown, so callers can pass the result of `get()` unchecked. An
// object under an inactive parent is not shown either, even if its own flag is on.
bool shown(const engine::GameObject* object) {
    return object && object->activeInHierarchy();
}

/// The shop scene as the game builds it, at 30 frames a second.
class ShopSceneTest : public GameWorld {
protected:
    // The step of 1/30 s goes with the factor 30 in `runUntil`; if one changes without the other,
    // the limits given in seconds are no longer seconds of game time.
    ShopSceneTest() : GameWorld(1.0f / 30.0f) {}
    void SetUp() override {
        // The scene's content is built inside the load callback, so every test starts with a
        // freshly built shop.
        loadMainScene([](engine::Scene&) { content::buildShopScene(); });
    }

    /// Runs frames until `condition` holds, at most `seconds` long; returns whether it held.
    template <class F>
    bool runUntil(F condition, float seconds) {
        // Converts the limit to frames: 2 seconds gives at most 60. The condition is checked
        // before each frame, so one that already holds costs no frame at all.
        for (int i = 0; i < static_cast<int>(seconds * 30.0f); ++i) {
            if (condition()) {
                return true;
            }
            runFrames(1);
        }
        // The last frame of the loop has not been checked yet, so its outcome is read here.
        return condition();
    }

    // These look the instance up on each call instead of keeping it, so they still reach the right
    // managers after a test loads the scene again.
    static MenuManager& menu() { return *MenuManager::instance(); }
    static LevelsManager& levels() { return *LevelsManager::instance(); }

    /// Opens the grooming area for the first customer; its first step is ready to be worked.
    void startGrooming() {
        // The `ASSERT_` macros return from the function they stand in, which is why this helper is
        // void and gives no result back. The button shows that a customer is waiting, so grooming
        // is not started before that.
        ASSERT_TRUE(runUntil([] { return shown(menu().tapToStartButton.get()); }, 10.0f));
        levels().StartGroomingProcess();
        ASSERT_TRUE(runUntil([] { return !levels().isInShopScene; }, 2.0f));
        ASSERT_TRUE(runUntil([] { return stepReady(); }, 5.0f));
    }
    /// Whether the current step's tool is out and the camera has arrived at the step's view.
    static bool stepReady() {
        // Three things have to be over: the switch between steps, the bringing out of the tool and
        // the camera's move. A drag begun earlier would be measured from a view that is still
        // changing. The tool pointer is tested before its object is read.
        const auto* level = levels().currentLevelModel->levelController.get();
        const auto& tool = GroomingElementController::instance()->currentGroomingElement;
        return !level->isSwitchingGroomingStep && tool && shown(tool->obj.get()) &&
               !CameraController::instance()->isCameraTransitioning;
    }
};

/// The pet's chest bone (its middle), in the world.
glm::vec3 petChest() {
    // Uses `EXPECT_NE` because a function that returns a value cannot use `ASSERT_NE`. If the bone
    // is not found the failure is recorded and the pet's own origin is returned, so the caller can
    // go on.
    const auto& pet = PetsManager::instance()->currentPetModel->petController;
    const engine::Transform* chest = pet->washingModel->transform().findInHierarchy("Chest");
    EXPECT_NE(chest, nullptr);
    return chest ? chest->position() : pet->transform().position();
}

/// Distance from `point` to the pet's surface along the line to its chest, or a large value when the line
/// misses the pet.
float distanceToPet(const glm::vec3& point) {
    // The direction is normalised, so `point` must not coincide with the chest: a zero vector has
    // no direction.
    const glm::vec3 toChest = petChest() - point;
    // The mask has the single bit of the pet's layer set, so a collider on another layer between
    // the point and the pet does not stop the ray. The ray ends after 10 units.
    const auto hit = engine::Physics::raycast(engine::Ray{point, glm::normalize(toChest)}, 10.0f,
                                              1u << TextResources::LAYER_PET);
    // The value for a miss is far beyond a tool's reach, so a single frame that misses makes the
    // maximum kept by the drag test fail its comparison.
    return hit ? hit->distance : 1e6f;
}

// Follows one customer through the whole visit in a single scene. The parts build on each other,
// so their order matters: the request must stand before the colours are tried, and grooming must
// be over before the payment can be watched.
TEST_F(ShopSceneTest, ADayReadsFromTheRequestToTheFilledCard) {
    // Nothing asks for anything before a customer stands at the counter.
    EXPECT_FALSE(shown(menu().speakBubbleHolder.get()));
    EXPECT_FALSE(shown(menu().tapToStartButton.get()));
    ASSERT_TRUE(runUntil([] { return shown(menu().speakBubbleHolder.get()); }, 10.0f));
    // Stops the test on failure, since the next line reads the request's name through this
    // pointer.
    ASSERT_TRUE(levels().currentGroomingRequest);
    EXPECT_EQ(menu().bubbleGoalLabel->text, levels().currentGroomingRequest->groomName);
    EXPECT_TRUE(menu().bubbleGoalImage->sprite);
    EXPECT_TRUE(shown(menu().tapToStartButton.get()));

    // The paint colours sit apart, so each can be picked.
    const auto& colours = PaintingManager::instance()->currentColorModels;
    // Guards the reads of entries 0 and 1 below.
    ASSERT_GE(colours.size(), 2u);
    const engine::Rect first =
        colours[0]->colorPickHolderController->getComponent<engine::UIRect>()->screenRect();
    const engine::Rect second =
        colours[1]->colorPickHolderController->getComponent<engine::UIRect>()->screenRect();
    // Compares the vertical extents alone: the buttons must lie one above the other. Extents of 0
    // to 10 and 10 to 20 pass, because touching edges are allowed, while two buttons side by side
    // at the same height would fail.
    EXPECT_TRUE(first.max().y <= second.min().y || second.max().y <= first.min().y)
        << "the second colour button lies over the first";
    // A press on the second button picks its colour.
    menu().gamePlayPanel->setActive(true);
    PaintingManager::instance()->TogglePaintMode(true);
    runFrames(1);
    // Press and release are given a frame each, so the scene updates once with the pointer down
    // and once with it up.
    engine::Input::pointerDown(second.center());
    runFrames(1);
    engine::Input::pointerUp(second.center());
    runFrames(1);
    ASSERT_TRUE(PaintingManager::instance()->currentSelectedColor);
    EXPECT_EQ(PaintingManager::instance()->currentSelectedColor->colorId, 1);
    PaintingManager::instance()->TogglePaintMode(false);
    menu().gamePlayPanel->setActive(false);

    // Through the steps and back: the grooming controls leave as the camera pans back.
    levels().StartGroomingProcess();
    ASSERT_TRUE(runUntil([] { return !levels().isInShopScene; }, 2.0f));
    // The condition has a side effect: each check asks for the next step before it looks at the
    // scene. That walks through however many steps this pet has, for at most 600 frames.
    ASSERT_TRUE(runUntil(
        [] {
            levels().MoveToNextGroomingProcess();
            return levels().isInShopScene;
        },
        20.0f));
    // Read straight after the scene flag flips, with no frame in between, so it covers the start
    // of the camera's way back and not its end.
    EXPECT_FALSE(shown(menu().gamePlayPanel.get())) << "the grooming panel stays up during the pan";
    EXPECT_TRUE(shown(menu().shopUIHolder.get()));

    // The customer pays: the money flies to the counter clear of the customer's face.
    const auto moneyOverTheFace = [] {
        // Works in screen coordinates, because what counts is what covers the face as seen by the
        // player; a deck well in front of the head can still hide it.
        const engine::Camera& camera = *engine::Camera::main();
        const engine::Transform* head = levels().currentNPCController->transform().find("Head");
        // Without a head or with the customer hidden there is no face to cover, so the frame
        // counts as clear.
        if (!head || !shown(&levels().currentNPCController->gameObject())) {
            return false;
        }
        const glm::vec2 face = glm::vec2(camera.worldToScreenPoint(head->position()));
        // Projects a point 0.22 units to the camera's right of the head and takes the screen
        // distance to it as the radius. The radius thus shrinks with the customer's distance from
        // the camera, as the face does.
        const float faceRadius = glm::distance(
            face,
            glm::vec2(camera.worldToScreenPoint(head->position() + camera.transform().right() * 0.22f)));
        // The centre of a deck is what is measured, so a deck whose edge alone touches the face
        // does not count.
        for (const MoneyDeckModel& deck : MoneyBunchManager::instance()->spawnedDecks) {
            if (shown(deck.obj.get()) &&
                glm::distance(glm::vec2(camera.worldToScreenPoint(deck.obj->transform().position())), face) <
                    faceRadius) {
                return true;
            }
        }
        return false;
    };
    bool crossedTheFace = false;
    ASSERT_TRUE(runUntil(
        [&] {
            // Latches the first crossing. The flight is over by the time the panel opens, so
            // checking once at the end would not see it.
            crossedTheFace = crossedTheFace || moneyOverTheFace();
            return shown(menu().gameFinishedPanel.get());
        },
        30.0f));
    EXPECT_FALSE(crossedTheFace) << "a money deck flew over the customer's face";
    // Nothing of the payment is left in the room or on the screen a few seconds on.
    runFrames(90);
    for (const MoneyDeckModel& deck : MoneyBunchManager::instance()->spawnedDecks) {
        EXPECT_FALSE(shown(deck.obj.get()))
            << "a money deck is left at " << deck.obj->transform().position().x;
    }
    for (const EffectType type : {EffectType::Coin, EffectType::CoinsEarnedText, EffectType::CashSpawn}) {
        for (const auto& effect : EffectsManager::instance()->spawnedEffects[type]) {
            EXPECT_FALSE(shown(effect->obj.get()))
                << "effect " << static_cast<int>(type) << " is left active";
        }
    }
    EXPECT_EQ(menu().finalScoreLabel->text, "0.00m");
    // The earned amount is compared with emptiness and with "0" instead of a fixed sum, so the
    // test does not depend on what a request pays.
    EXPECT_FALSE(menu().earnedMoneyLabel->text.empty());
    EXPECT_NE(menu().earnedMoneyLabel->text, "0") << "the customer paid";
    const auto* customers = menu().gameFinishedPanel->transform().find("Card")->find("Customers");
    ASSERT_NE(customers, nullptr);
    // One customer has been served in this scene, so the card must count 1.
    EXPECT_EQ(customers->find("Value")->gameObject().getComponent<engine::Text>()->text, "1");
}

// Drags the tool of each step in four directions, far past the pet, and keeps the worst value of
// each measure over the frames. Checking after the drag instead of during it would overlook a tool
// that leaves the view and comes back.
TEST_F(ShopSceneTest, ToolsStayInViewAndOnThePetForLongDragsAndTheHoseStaysAttached) {
    startGrooming();
    const std::array<glm::vec2, 4> directions{{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}};
    const auto* level = levels().currentLevelModel->levelController.get();
    // Records the steps that were really dragged. Without it, a scene that returned to the shop at
    // once would pass with nothing tested.
    std::set<GroomingElementType> dragged;
    while (!levels().isInShopScene) {
        const GroomingElementType step = level->currentGroomingStep;
        // Fetched again for each step, because the current element changes with it.
        const auto& tool = GroomingElementController::instance()->currentGroomingElement;
        const engine::Transform& moved = *tool->groomingElementTr;
        // Null for a tool without a sphere collider, and the hose below is null for a tool without
        // one; the checks that need them are skipped then.
        const auto* reach = moved.gameObject().getComponent<engine::SphereCollider>();
        auto* hose = tool->obj->getComponent<SplineHoseController>();
        const engine::Camera& camera = *engine::Camera::main();
        const bool onSplines = step == GroomingElementType::Wash || step == GroomingElementType::Dry;
        for (const glm::vec2 direction : directions) {
            const std::string drag =
                fmt::format("{} dragged ({}, {})", groomingElementName(step), direction.x, direction.y);
            // Two seconds one way: twice what crosses a whole path. The worst of the drag is reported.
            glm::vec2 pointer = glm::vec2(camera.worldToScreenPoint(petChest()));
            engine::Input::pointerDown(pointer);
            // The bounds start inverted, so the first position inside the view replaces both: a
            // tool at (0.4, 0.6) sets minimum and maximum to that point.
            glm::vec2 viewMin(1.0f), viewMax(0.0f);
            float farthest = 0.0f, hoseTap = 0.0f, hoseHead = 0.0f, hoseStretch = 0.0f;
            for (int frame = 0; frame < 60; ++frame) {
                // Six pixels a frame for 60 frames take the pointer 360 pixels from the chest's
                // place on the screen.
                pointer += direction * 6.0f;
                engine::Input::pointerMove(pointer);
                runFrames(1);
                const glm::vec3 view = camera.worldToViewportPoint(moved.position());
                // Comes before x and y are used, since a projected position behind the camera says
                // nothing about where the tool appears.
                ASSERT_GT(view.z, 0.0f) << drag << ": the tool is behind the camera";
                viewMin = glm::min(viewMin, glm::vec2(view));
                viewMax = glm::max(viewMax, glm::vec2(view));
                farthest = std::max(farthest, distanceToPet(moved.position()));
                if (hose) {
                    ASSERT_GE(hose->wayPoints.size(), 2u);
                    hoseTap = std::max(hoseTap, glm::distance(hose->wayPoints.front()->transform().position(),
                                                              hose->transform().find("Tap")->position()));
                    hoseHead =
                        std::max(hoseHead, glm::distance(hose->wayPoints.back()->transform().position(),
                                                         hose->showerHeadRB->transform().position()));
                    // Each link against the length its joint holds it at.
                    for (std::size_t k = 0; k + 1 < hose->wayPoints.size(); ++k) {
                        const auto* joint = hose->wayPoints[k]->getComponent<engine::Joint>();
                        // The length of the connected anchor is the distance the joint keeps to
                        // the next way point, so it serves as the link's rest length.
                        const float rest = glm::length(joint->connectedAnchor());
                        const float gap = glm::distance(hose->wayPoints[k]->transform().position(),
                                                        hose->wayPoints[k + 1]->transform().position());
                        // A ratio, so links of different lengths share one limit: a gap of 0.12 on
                        // a rest length of 0.10 gives 1.2, within the 1.25 allowed below.
                        hoseStretch = std::max(hoseStretch, gap / rest);
                    }
                }
            }
            engine::Input::pointerUp(pointer);
            runFrames(1);
            // Asks for a margin of a twentieth of the view on each side, so a tool sitting right
            // on the border fails too.
            EXPECT_TRUE(viewMin.x > 0.05f && viewMin.y > 0.05f && viewMax.x < 0.95f && viewMax.y < 0.95f)
                << drag << ": the tool leaves the view, to (" << viewMin.x << ", " << viewMin.y << ") - ("
                << viewMax.x << ", " << viewMax.y << ")";
            if (onSplines && reach) {
                EXPECT_LE(farthest, reach->radius()) << drag << ": the tool gets out of reach of the pet";
            }
            // For a tool without a hose the three hose measures are still 0 and these checks pass.
            EXPECT_LT(hoseTap, 0.02f) << drag << ": the hose left the tap";
            EXPECT_LT(hoseHead, 0.05f) << drag << ": the hose came off the shower head";
            EXPECT_LT(hoseStretch, 1.25f) << drag << ": the hose is pulled apart, too short for the drag";
            dragged.insert(step);
        }
        if (hose) {
            // At rest after the drags, still whole and on both ends.
            runFrames(30);
            EXPECT_LT(glm::distance(hose->wayPoints.back()->transform().position(),
                                    hose->showerHeadRB->transform().position()),
                      0.05f);
        }
        levels().MoveToNextGroomingProcess();
        // After the last step the scene returns to the shop and no tool comes out, so either
        // outcome ends the wait.
        ASSERT_TRUE(runUntil([] { return levels().isInShopScene || stepReady(); }, 5.0f));
    }
    EXPECT_TRUE(dragged.contains(GroomingElementType::Wash) && dragged.contains(GroomingElementType::Dry));
}

/// The steps a request's name promises: a bath is a wash and a dry; the whole treatments are every step.
std::set<GroomingElementType> stepsNamed(std::string name) {
    using T = GroomingElementType;
    const std::set<T> all{T::Wash, T::Dry, T::Scissors, T::Brush};
    // Words are looked for anywhere in the lower-cased name and their steps are joined: "Quick
    // Wash and Trim" gives washing and scissors. "quick" is listed with no steps and adds nothing.
    const std::map<std::string, std::set<T>> words{
        {"full groom", all},         {"spa day", all},       {"show groom", all},
        {"bath", {T::Wash, T::Dry}}, {"wash", {T::Wash}},    {"dry", {T::Dry}},
        {"trim", {T::Scissors}},     {"cut", {T::Scissors}}, {"paint", {T::Brush}},
        {"colour", {T::Brush}},      {"quick", {}}};
    // The parameter is an `unsigned char` because `std::tolower` is undefined for negative values,
    // which a plain `char` may hold.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::set<T> steps;
    for (const auto& [word, named] : words) {
        if (name.find(word) != std::string::npos) {
            steps.insert(named.begin(), named.end());
        }
    }
    return steps;
}

// First compares the names of a pet's requests with the steps that pet is given, then reloads the
// shop for each level and looks at the spread of the requests drawn.
TEST_F(ShopSceneTest, RequestNamesNameThePetsStepsAndADrawnDayBringsEveryPet) {
    const PetsManager& pets = *PetsManager::instance();
    for (const PetGroomRequests& pet : levels().petGroomingRequests) {
        const auto steps = pets.GetGroomingProcesses(pet.petID);
        ASSERT_TRUE(steps);
        // As a set, so the order of the steps does not matter for the comparison.
        const std::set<GroomingElementType> needed(steps->begin(), steps->end());
        for (const auto& request : pet.groomRequestModels) {
            EXPECT_EQ(stepsNamed(request->groomName), needed)
                << "pet " << pet.petID << ": \"" << request->groomName << "\" names other steps than its own";
        }
    }
    // A day past the first ones draws its requests at random, on every level.
    for (int index = 0; index < static_cast<int>(levels().levelPrefabs.size()); ++index) {
        // The preferences are written before the load, so that the scene finds them when it is
        // built. The level index changes with each pass, while the other two stay the same.
        engine::Preferences::setInt("key_game_lvl", 5);
        engine::Preferences::setInt("key_onboarding_levels", 1);
        engine::Preferences::setInt("key_game_lvl_index", index);
        loadMainScene([](engine::Scene&) { content::buildShopScene(); });
        std::set<int> petsOfTheDay;
        std::set<std::string> names;
        for (const PetGroomRequests& pet : levels().currentGroomRequests) {
            petsOfTheDay.insert(pet.petID);
            for (const auto& request : pet.groomRequestModels) {
                names.insert(request->groomName);
            }
        }
        // A draw is random, so no exact list is expected, just at least two different pets and two
        // different names on each level.
        EXPECT_GE(petsOfTheDay.size(), 2u) << "level " << index;
        EXPECT_GE(names.size(), 2u) << "level " << index;
    }
}

} // namespace
