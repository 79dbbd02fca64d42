/*
 * Checks a customer's visit from the walk to the counter, through the rating and payment, to
 * leaving the shop. Each test opens a day, lets frames pass until the customer reaches a known
 * state, then calls the controller directly and watches the menu, the face, the animator and the
 * balance. The timing checks place a reading shortly before and shortly after the expected moment,
 * so they depend on the fixed frame step. Settings and stored preferences have to be in place
 * before the day is opened.
 */
#include "engine/math/MathUtils.h"
#include "engine/storage/Preferences.h"
#include "game/ShopWorld.h"

#include <gtest/gtest.h>

namespace {

class NPCControllerTest : public ShopWorld {
protected:
    // Follows the levels manager, so it names the next customer once one has left. Tests that stay
    // with one customer keep their own reference.
    static NPCController& customer() { return *levels().currentNPCController; }
    static float balance() { return MoneyManager::instance()->currentMoney(); }
    static float face(int index) { return customer().characterFaceSkinnedMesh->getBlendShapeWeight(index); }
};

TEST_F(NPCControllerTest, ACustomerWalksToTheCounterTurnsUprightToTheCameraAndShowsItsRequest) {
    openDay();
    NPCController& npc = customer();
    EXPECT_EQ(npc.name(), "Customer 1");
    EXPECT_TRUE(npc.isWalking);
    EXPECT_TRUE(npc.npcAnimator->getBool("Walking"));
    const glm::vec3 counter = levels().currentShop->counterStandTr->position();
    // Sent to the exit with no request while still on the way in. Had this been accepted, the
    // customer would end at x = 3 instead of the counter and show no request.
    npc.WalkToCounter(levels().currentShop->walkEndTr->position(), nullptr);
    ASSERT_TRUE(runUntil(requestShown));
    EXPECT_LT(glm::distance(npc.transform().position(), counter), 1e-4f) << "the second walk was refused";
    EXPECT_FALSE(npc.isWalking);
    EXPECT_FALSE(npc.npcAnimator->getBool("Walking"));
    const glm::vec3 facing = engine::eulerAngles(npc.transform().rotation());
    EXPECT_NEAR(facing.x, 0.0f, 1e-3f) << "no pitch toward the camera above";
    // The camera stands 2 units up, so the height is dropped before comparing directions. A dot
    // product above 0.999 allows the customer to be less than 3 degrees off.
    const glm::vec3 toCamera = engine::Camera::main()->transform().position() - counter;
    EXPECT_GT(glm::dot(npc.transform().forward(), glm::normalize(glm::vec3(toCamera.x, 0.0f, toCamera.z))),
              0.999f);

    // A walk that starts within 0.1 of its target ends at once, and still turns and shows its request.
    auto next = std::make_shared<GroomRequestModel>(
        GroomRequestModel{"next", 1, {std::make_shared<engine::Texture2D>(1, 1)}});
    // Turned a quarter away from the camera, because otherwise the customer would already face it
    // and the later check would pass without any turning.
    npc.transform().setRotation(engine::quatFromEuler(0.0f, 90.0f, 0.0f));
    npc.WalkToCounter(counter + glm::vec3(0.05f, 0.0f, 0.0f), next);
    EXPECT_FALSE(npc.isWalking);
    EXPECT_LT(glm::distance(npc.transform().position(), counter), 1e-4f) << "it does not move";
    runSeconds(0.4f);
    EXPECT_EQ(MenuManager::instance()->bubbleGoalImage->sprite.texture, next->groomTargetSprite.texture);
    EXPECT_GT(glm::dot(npc.transform().forward(), glm::normalize(glm::vec3(toCamera.x, 0.0f, toCamera.z))),
              0.999f);
    EXPECT_TRUE(quiet());
}

TEST_F(NPCControllerTest, RatingPaysWithDecksShowsTheFaceAndLeavesForTheNextCustomer) {
    struct Case {
        float minMoney, maxMoney;
        float score;
        bool happy;
        float paidMin, paidMax; // what the balance grows by: half of the decks' value
    };
    // Row three traced: the lowest amount of 100 gives 10 decks of 10, worth 100, of which half is
    // 50; the highest of 200 gives 20 decks of 20, worth 400, of which half is 200. Row two shows
    // that a score has to exceed the target to please the customer, as meeting it exactly still
    // earns the angry face.
    const Case cases[] = {
        {30.0f, 30.0f, 0.9f, true, 112.5f, 112.5f}, // m = 150 on day 5: 15 decks of 15
        {30.0f, 30.0f, 0.4f, false, 15.0f, 15.0f},  // a score equal to the target: 3 decks of 10
        {20.0f, 40.0f, 0.9f, true, 50.0f, 200.0f},  // m in [100, 200]: 10 to 20 decks of m / 10
        {9.0f, 9.0f, 0.2f, false, 0.0f, 0.0f},      // 9 makes no deck
    };
    for (const Case& c : cases) {
        shop.minMoney = c.minMoney;
        shop.maxMoney = c.maxMoney;
        // Stored again for every row, ahead of the reload, so each one is paid at the rate of day
        // 5.
        engine::Preferences::setInt("key_game_lvl", 5);
        engine::Preferences::setInt("key_onboarding_levels", 1);
        openDay();
        ASSERT_TRUE(runUntil(requestShown));
        NPCController& npc = customer();
        // The balance carries over from row to row, so the payment is measured as a difference.
        const float before = balance();
        npc.SetPetGroomingScore(c.score);
        MenuManager& menu = *MenuManager::instance();
        ASSERT_TRUE(runUntil([&] { return menu.emojiExpressionHolder->activeSelf(); }, 0.6f));
        EXPECT_EQ(menu.emojiExpressionImg->sprite.texture,
                  (c.happy ? menu.happyEmoji : menu.angryEmoji).texture);
        const int shown = c.happy ? npc.happyExpressionIndex : npc.angryExpressionIndex;
        runSeconds(0.5f);
        // A frame of 0.02 seconds moves the weight by 2, so a tolerance of 3 forgives being one
        // frame off.
        EXPECT_NEAR(face(shown), 50.0f, 3.0f) << "half way through the blend";
        // The two expressions have indices 0 and 1, so `1 - shown` is the other one, which must
        // stay at rest.
        EXPECT_FLOAT_EQ(face(1 - shown), 0.0f);
        runSeconds(0.55f);
        EXPECT_FLOAT_EQ(face(shown), 100.0f);
        // Counted from the emoji, 0.5 + 0.55 + 2.9 = 3.95 seconds have passed here. The blend
        // takes one second and the hold three, so the walk starts at about 4, within the next 0.1
        // seconds.
        runSeconds(2.9f);
        EXPECT_FALSE(npc.isWalking) << "the face is held three seconds";
        runSeconds(0.1f);
        EXPECT_TRUE(npc.isWalking) << "then the customer walks out";
        ASSERT_TRUE(runUntil([&] { return !npc.gameObject().activeSelf(); }));
        EXPECT_FALSE(npc.isProcessingFinalScore);
        EXPECT_EQ(customer().name(), "Customer 2") << "the next customer comes in";
        EXPECT_TRUE(customer().isWalking);
        // Gives the decks time to be paid in before the balance is read.
        runSeconds(3.0f);
        const float paid = balance() - before;
        EXPECT_GE(paid, c.paidMin - 1e-3f) << c.minMoney << " to " << c.maxMoney << ", score " << c.score;
        EXPECT_LE(paid, c.paidMax + 1e-3f) << c.minMoney << " to " << c.maxMoney << ", score " << c.score;
    }
    EXPECT_TRUE(quiet());
}

TEST_F(NPCControllerTest, TheRatingWaitsWhileTheCustomerIsHiddenDuringTheGrooming) {
    openDay();
    ASSERT_TRUE(runUntil(requestShown));
    NPCController& npc = customer();
    const auto request = levels().currentGroomingRequest;
    startGrooming();
    ASSERT_FALSE(npc.gameObject().activeSelf());
    const float before = balance();
    // The score arrives while the customer's object is inactive. Two seconds are far more than the
    // 0.6 in which a visible customer shows the emoji, so silence here means the rating is
    // waiting.
    npc.SetPetGroomingScore(0.9f);
    runSeconds(2.0f);
    EXPECT_FALSE(MenuManager::instance()->emojiExpressionHolder->activeSelf());
    EXPECT_FLOAT_EQ(face(npc.happyExpressionIndex), 0.0f);
    // Ending the remaining steps brings back the shop view, which reactivates the customer and
    // lets the waiting rating run.
    while (!request->isCompleted) {
        finishStep();
    }
    ASSERT_TRUE(runUntil([&] { return npc.gameObject().activeSelf(); })) << "the shop view shows it again";
    EXPECT_EQ(pet(0).transform().parent(), npc.petAttachmentPivot.get()) << "with the groomed pet";
    runSeconds(1.0f);
    EXPECT_TRUE(MenuManager::instance()->emojiExpressionHolder->activeSelf());
    ASSERT_TRUE(runUntil([&] { return balance() > before; }));
    ASSERT_TRUE(runUntil([] { return levels().finishedCurrentLevel; })) << "the day's only customer left";
    EXPECT_FALSE(npc.gameObject().activeSelf());
    EXPECT_FALSE(pet(0).isAttachedToNPC);
    // Checked through the hierarchy, because the pet may be inactive through a parent and not by
    // its own switch.
    EXPECT_FALSE(pet(0).gameObject().activeInHierarchy()) << "hidden with the customer";
    EXPECT_TRUE(quiet());
}

} // namespace
