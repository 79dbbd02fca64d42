/*
 * Follows earned money from its source to the player's balance and to the texts on screen. The
 * setup opens a shop day and waits until the coin target is placed, since both flying decks and
 * the expected distances depend on it. `MoneyBunchManager` takes decks from a pool, and each deck
 * waits, flies to the target, pays and switches itself off. `FXCoinController` and the text
 * controllers cover the visible side, using pooled effects from `EffectsManager`. The tests share
 * these singletons and watch the active flags of pooled objects to see when something starts or
 * ends.
 */
#include "engine/core/Time.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "game/ShopWorld.h"
#include "game/presentation/FXCoinController.h"

#include <gtest/gtest.h>

namespace {

class MoneyRewardsTest : public ShopWorld {
protected:
    void SetUp() override {
        openDay();
        runSeconds(1.1f); // the menu has placed the coin target
    }

    static MoneyBunchManager& bunch() { return *MoneyBunchManager::instance(); }
    static float balance() { return MoneyManager::instance()->currentMoney(); }
    static glm::vec3 coinTarget() { return MenuManager::instance()->coinCollectTr->position(); }
    // Decks are pooled, so the size of the list says nothing about how many are in use. The active
    // flag marks a deck that has been handed out and has not yet paid.
    static int activeDecks() {
        int n = 0;
        for (const MoneyDeckModel& deck : bunch().spawnedDecks) {
            n += deck.obj->activeSelf() ? 1 : 0;
        }
        return n;
    }
    // The returned list shares ownership of the models, so a caller can keep reading an effect
    // after it has gone back to the pool. An effect under an inactive parent is not counted, even
    // when its own flag is set.
    static std::vector<std::shared_ptr<EffectModel>> activeEffects(EffectType type) {
        std::vector<std::shared_ptr<EffectModel>> active;
        for (const auto& effect : EffectsManager::instance()->spawnedEffects.at(type)) {
            if (effect->obj->activeInHierarchy()) {
                active.push_back(effect);
            }
        }
        return active;
    }
    // The index picks a pooled text whether or not it is in use, and it must be below the number
    // of pooled texts.
    static AnimatedTextEffectController& text(int i) {
        return *EffectsManager::instance()
                    ->spawnedEffects.at(EffectType::CoinsEarnedText)[i]
                    ->obj->getComponent<AnimatedTextEffectController>();
    }
};

TEST_F(MoneyRewardsTest, ABunchOfFiveSpawnsOverFourTenthsOfASecondAndEachDeckPaysOnArrival) {
    ASSERT_EQ(bunch().spawnedDecks.size(), 4u);
    EXPECT_EQ(activeDecks(), 0);
    const glm::vec3 counter{0.0f, 1.0f, 1.0f};
    const float before = balance();
    const float start = engine::Time::time();
    // Five decks are asked for while the pool holds four, so one more has to be created. They
    // appear at 0, 0.1, 0.2, 0.3 and 0.4 seconds, and a last wait keeps `isSpawning` set until
    // 0.5.
    bunch().InitMoneyBunch(counter, 5, 10.0f);
    EXPECT_TRUE(bunch().isSpawning);
    EXPECT_EQ(activeDecks(), 1) << "the first deck appears at once";
    const auto cash = activeEffects(EffectType::CashSpawn);
    ASSERT_EQ(cash.size(), 1u);
    EXPECT_EQ(cash[0]->obj->transform().position(), counter + glm::vec3(0.0f, 0.5f, 0.0f));

    float allOut = -1.0f;
    float doneSpawning = -1.0f;
    int paid = 0;
    // Runs until all five decks have paid and spawning is over. The limit of 200 frames ends the
    // loop if a deck never arrives, and the checks after it then fail.
    for (int frame = 0; frame < 200 && (paid < 5 || bunch().isSpawning); ++frame) {
        // Positions and flags are recorded before the frame runs, because a deck that pays during
        // the frame is already inactive afterwards. The check below walks this record and not the
        // live list, so a deck added during the frame is first examined in the next one.
        std::vector<glm::vec3> positions;
        std::vector<bool> wasActive;
        for (const MoneyDeckModel& deck : bunch().spawnedDecks) {
            positions.push_back(deck.obj->transform().position());
            wasActive.push_back(deck.obj->activeSelf());
        }
        const float money = balance();
        // Frame 5 falls well within the half second of spawning. If this bunch were accepted, its
        // more valuable decks would break both the payment check in each frame and the total of
        // 25.
        if (frame == 5) {
            bunch().InitMoneyBunch(counter, 3, 100.0f); // dropped: a bunch is still spawning
        }
        runFrames(1);
        const float now = engine::Time::time() - start;
        // Decks that have paid are added to the active ones, so an early arrival would not hide
        // the moment when the fifth deck appears.
        if (allOut < 0.0f && bunch().spawnedDecks.size() == 5u && activeDecks() + paid == 5) {
            allOut = now;
        }
        if (doneSpawning < 0.0f && !bunch().isSpawning) {
            doneSpawning = now;
        }
        int arrived = 0;
        for (size_t i = 0; i < wasActive.size(); ++i) {
            if (wasActive[i] && !bunch().spawnedDecks[i].obj->activeSelf()) {
                ++arrived;
                // The position dates from the start of the frame, so the deck was already within
                // 0.1 of the target before the frame that paid it.
                EXPECT_LE(glm::distance(positions[i], coinTarget()), 0.1f + 1e-4f)
                    << "paid only at the counter";
            }
        }
        // Checking the change in each frame ties the money to the arrivals: no arrival means no
        // change, and two decks arriving together must add exactly 10.
        EXPECT_FLOAT_EQ(balance() - money, 5.0f * arrived) << "half of each arriving deck's 10";
        EXPECT_TRUE(now >= 0.5f || arrived == 0) << "no deck flies before its wait of at least 0.5 seconds";
        paid += arrived;
    }
    EXPECT_EQ(paid, 5);
    // Each wait of 0.1 seconds ends in the first frame at or after it.
    EXPECT_GE(allOut, 0.4f - 1e-4f) << "the last deck 0.4 seconds after the first";
    // Four waits lie between the first and the last deck, and each can overrun by up to one frame,
    // which gives the four steps of slack. The end of spawning comes after five waits and so gets
    // five.
    EXPECT_LE(allOut, 0.4f + 4 * kStep);
    EXPECT_GE(doneSpawning, 0.5f - 1e-4f) << "spawning ends after the fifth wait";
    EXPECT_LE(doneSpawning, 0.5f + 5 * kStep);
    EXPECT_FLOAT_EQ(balance() - before, 25.0f);
    EXPECT_EQ(bunch().spawnedDecks.size(), 5u) << "the pool grew by one deck";
    EXPECT_TRUE(quiet());
}

TEST_F(MoneyRewardsTest, ADeckAtTheCounterWhenItsWaitEndsPaysWithoutFlying) {
    const MoneyDeckModel& deck = bunch().spawnedDecks[0];
    // Without gravity the deck stays where it is put during its wait. Otherwise it could fall out
    // of the 0.1 arrival range and would have to fly.
    deck.moneyDeckController->rigBody->setUseGravity(false);
    deck.obj->transform().setPosition(coinTarget() + glm::vec3(0.05f, 0.0f, 0.0f));
    deck.obj->setActive(true);
    deck.moneyDeckController->InitDeck(8.0f);
    const float before = balance();
    const glm::quat rotation = deck.obj->transform().rotation();
    ASSERT_TRUE(runUntil([&] { return !deck.obj->activeSelf(); }, 2.0f));
    EXPECT_FLOAT_EQ(balance() - before, 4.0f);
    EXPECT_LT(glm::distance(deck.obj->transform().position(), coinTarget() + glm::vec3(0.05f, 0.0f, 0.0f)),
              1e-3f);
    // An exact comparison is intended here: one frame of flight would change the rotation. The
    // offset of 0.05 is inside the arrival range, so the deck pays half of 8 and leaves at once.
    EXPECT_EQ(deck.obj->transform().rotation(), rotation) << "not a single flight frame";
    EXPECT_EQ(deck.obj->transform().localScale(), glm::vec3(1.0f));
}

TEST_F(MoneyRewardsTest, CoinHitsShowAThirdOfTheEarningsEachAtMostThreeTimes) {
    engine::GameObject& wall = engine::GameObject::create("Wall");
    wall.transform().setPosition({0.0f, 10.0f, 3.0f});
    // The wall is 0.2 thick around z = 3, so its near face is at 2.9, where the texts are
    // expected. Coins moving at 10 units per second get there in about 0.29 seconds, well within
    // their lifetime of 2.
    wall.addComponent<engine::BoxCollider>().setSize({4.0f, 4.0f, 0.2f});
    engine::GameObject& coins = engine::GameObject::create("Coins");
    coins.transform().setPosition({0.0f, 10.0f, 0.0f});
    engine::ParticleSystem& system = coins.addComponent<engine::ParticleSystem>();
    system.main.loop = false;
    system.main.startSpeed = 10.0f;
    system.main.startLifetime = 2.0f;
    system.emission.rateOverTime = 0.0f;
    // Ten coins are more than the three that may show a text, so this burst alone already tests
    // the limit. The earnings are split by three and not by ten: 30 / 3 gives "+10".
    system.emission.bursts = {{0.0f, 10}};
    system.shape.enabled = false;
    system.collision.enabled = true;
    system.collision.sendCollisionMessages = true;
    system.collision.lifetimeLoss = 1.0f;
    FXCoinController& fx = coins.addComponent<FXCoinController>();
    EXPECT_FLOAT_EQ(fx.currentParticleCount, 3.0f);

    fx.SetEarnings(30.0f);
    EXPECT_EQ(fx.earningsPerParticle, "+10");
    ASSERT_TRUE(runUntil([&] { return fx.spawnedTextsCount > 0; }, 1.0f)) << "the coins hit the wall";
    const auto texts = activeEffects(EffectType::CoinsEarnedText);
    ASSERT_EQ(texts.size(), 3u);
    for (const auto& t : texts) {
        EXPECT_NEAR(t->obj->transform().position().z, 2.9f, 0.01f) << "at the hit";
        EXPECT_EQ(t->obj->transform().parent(), &CameraController::instance()->transform());
    }
    system.emit(5);
    // Half a second is enough for the extra coins to reach the wall, so the unchanged count comes
    // from the limit and not from coins still in the air.
    runSeconds(0.5f);
    EXPECT_EQ(activeEffects(EffectType::CoinsEarnedText).size(), 3u) << "later hits show nothing";
    EXPECT_TRUE(quiet());
}

TEST_F(MoneyRewardsTest, TextsFloatUpAndFadeOrFlyHomeAndShrinkThenGoBackToThePool) {
    AnimatedTextEffectController& floating = text(0);
    EXPECT_FALSE(floating.gameObject().activeSelf());
    // The text is inactive, so the request is remembered in `playOnActivation`. Time spent
    // inactive does not count, and the animation begins when the object is switched on below.
    floating.InitText("+5", nullptr);
    EXPECT_TRUE(floating.playOnActivation);
    EXPECT_EQ(floating.label->text, "+5");
    runSeconds(0.5f);
    const glm::vec3 start{1.0f, 2.0f, 3.0f};
    floating.transform().setPosition(start);
    floating.gameObject().setActive(true); // the request made while inactive plays now
    runSeconds(0.5f);
    EXPECT_NEAR(floating.transform().position().y, start.y + 4.0f, 0.2f);
    EXPECT_NEAR(floating.label->color.a, 0.5f, 0.03f);
    EXPECT_NEAR(floating.transform().localScale().x, 0.5f, 0.03f);
    runSeconds(0.55f);
    EXPECT_FALSE(floating.gameObject().activeSelf());
    // Alpha and scale must be back at 1 when the text returns to the pool, or its next use would
    // start faded and tiny.
    EXPECT_FLOAT_EQ(floating.label->color.a, 1.0f);
    EXPECT_EQ(floating.transform().localScale(), glm::vec3(1.0f));
    EXPECT_FALSE(floating.playOnActivation);

    AnimatedTextEffectController& flying = text(1);
    flying.animSpeed = 5.0f;
    flying.transform().setPosition({0.0f, 0.0f, 0.0f});
    flying.gameObject().setActive(true);
    runFrames(3);
    EXPECT_TRUE(flying.gameObject().activeSelf()) << "activation alone plays nothing";
    EXPECT_EQ(flying.transform().position(), glm::vec3(0.0f));
    engine::Transform& home = engine::GameObject::create("Home").transform();
    home.setPosition({5.0f, 0.0f, 0.0f});
    flying.InitText("+7", &home);
    // Holds the distance to home in the first frame where the text is smaller than full size. A
    // negative value means that shrinking has not begun.
    float shrinkStart = -1.0f;
    ASSERT_TRUE(runUntil(
        [&] {
            const float d = glm::distance(flying.transform().position(), home.position());
            if (shrinkStart < 0.0f && flying.transform().localScale().x < 1.0f) {
                shrinkStart = d;
            }
            if (flying.gameObject().activeSelf()) {
                EXPECT_FLOAT_EQ(flying.label->color.a, 1.0f) << "no fade on the way home";
            }
            return !flying.gameObject().activeSelf();
        },
        3.0f));
    const float step = flying.animSpeed * kStep; // one frame of flight
    // In squared distance the limits are 3 for the start of shrinking and 0.1 for arrival. From 5
    // units away the text flies about 3.27 units at full size, shrinks from about 1.73 and is
    // released within about 0.32. The lower bound allows two frames of flight, because the
    // distance is sampled once per frame.
    EXPECT_LT(shrinkStart, std::sqrt(3.0f)) << "it shrinks once within √3 units";
    EXPECT_GT(shrinkStart, std::sqrt(3.0f) - 2 * step);
    EXPECT_LT(glm::distance(flying.transform().position(), home.position()), std::sqrt(0.1f));
    EXPECT_EQ(flying.transform().localScale(), glm::vec3(1.0f)) << "restored for the pool";
}

} // namespace
