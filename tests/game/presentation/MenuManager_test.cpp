/*
 * Runs a `MenuManager` in a small scene and checks what it shows, hides and writes to its labels
 * as time passes. The fixture's constructor builds the scene before each test body, and the tests
 * reach the menu through its singleton accessor. A test calls a method, moves time forward with
 * `runSeconds` or `runFrames`, then reads the active flags of the holders. What `Start` does
 * counts as the opening state: the phase-done button is still sliding out during the first half
 * second, so tests that depend on it wait that long first.
 */
#include "../core/GameWorld.h"
#include "engine/anim/Animator.h"
#include "engine/render/Texture2D.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/UIRect.h"
#include "game/core/MoneyManager.h"
#include "game/levels/GroomRequestModel.h"

#include <gtest/gtest.h>
#include <memory>

using engine::GameObject;

namespace {

class MenuManagerTest : public GameWorld {
protected:
    // The waits in these tests are multiples of the 0.25 passed to the base. Keep new ones on that
    // grid, since several assertions check the state exactly 0.25 seconds before a timer ends and
    // again when it ends.
    MenuManagerTest() : GameWorld(0.25f) {
        loadScene(1, [](engine::Scene&) {
            addMainCamera();
            MenuManager& menu = addMenu();
            // The emoji and highscore holders begin hidden here, because the tests read their
            // active flags to tell whether a show call took effect.
            menu.emojiExpressionHolder->setActive(false);
            menu.highscoreHolder->setActive(false);
            menu.phaseDoneButton->gameObject().addComponent<engine::Animator>();
            // The pulse lasts 1 second and starts on a trigger, while the overlay stays up for 2
            // seconds. That leaves a full second in which the overlay is visible but its motion is
            // over, which the once-per-showing test relies on.
            menu.transitionOverlayPanel->addComponent<engine::Animator>().bind(
                "Transition", {engine::Motion::Shape::Pulse, engine::Motion::Start::OnTrigger, 1.0f, 0.1f});
            // Each emoji gets a texture object of its own, because the tests compare texture
            // pointers and two empty ones would look equal.
            menu.happyEmoji.texture = std::make_shared<engine::Texture2D>(1, 1);
            menu.angryEmoji.texture = std::make_shared<engine::Texture2D>(1, 1);
            // The coin icon's pivot three quarters up the screen's middle.
            auto& rect = menu.coinIcon->gameObject().addComponent<engine::UIRect>();
            // Equal minimum and maximum anchors make the rectangle hang on one point instead of
            // stretching. A height of 0.75 lies halfway between the centre and the top edge.
            rect.anchorMin = rect.anchorMax = {0.5f, 0.75f};
        });
    }

    static MenuManager& menu() { return *MenuManager::instance(); }
    static bool shown(const engine::Ref<GameObject>& object) { return object->activeSelf(); }
    // This overload takes references to components and looks at the object that carries them, so a
    // button or slider can be checked just like a plain holder.
    template <class T>
    static bool shown(const engine::Ref<T>& component) {
        return component->gameObject().activeSelf();
    }
};

TEST_F(MenuManagerTest, StartHidesTheTimedPartsAndPlacesTheCoinTarget) {
    EXPECT_FALSE(shown(menu().transitionOverlayPanel));
    EXPECT_FALSE(shown(menu().tutorialHolder));
    EXPECT_FALSE(shown(menu().groomingChairRotateButtonsHolder));
    EXPECT_TRUE(shown(menu().phaseDoneButton)) << "the phase-done button slides out first";
    runSeconds(0.5f);
    EXPECT_FALSE(shown(menu().phaseDoneButton));

    runSeconds(0.5f);
    const glm::vec3 target = menu().GetCoinCollectTarget()->position();
    EXPECT_NEAR(target.x, 0.0f, 1e-4f);
    // The target lies 9 units in front of the camera. With a half angle of 30 degrees the view
    // reaches 9 * tan(30°), about 5.196, above its centre there. The icon's anchor at 0.75 is
    // halfway up that, so y is about 2.598, and the centred x anchor gives 0.
    EXPECT_NEAR(target.y, 0.5f * 9.0f * std::tan(glm::radians(30.0f)), 1e-3f);
    EXPECT_NEAR(target.z, 9.0f, 1e-4f);
}

TEST_F(MenuManagerTest, ShowingAPanelHidesTheOthersItReplaces) {
    using Panel = engine::Ref<GameObject> MenuManager::*;
    struct Case {
        PanelType type;
        Panel own;
        bool hidesStartControl;
    };
    const Case cases[] = {
        {PanelType::Menu, &MenuManager::menuPanel, false},
        {PanelType::GamePlay, &MenuManager::gamePlayPanel, false},
        {PanelType::GameOver, &MenuManager::gameOverPanel, false},
        {PanelType::GameFinished, &MenuManager::gameFinishedPanel, false},
        {PanelType::Shop, &MenuManager::shopUIHolder, true},
    };
    const Panel panels[] = {&MenuManager::menuPanel, &MenuManager::gamePlayPanel, &MenuManager::gameOverPanel,
                            &MenuManager::gameFinishedPanel, &MenuManager::shopUIHolder};
    for (const Case& c : cases) {
        // Every panel starts in the opposite of its expected state: the one to be shown is hidden
        // and the others are visible. A panel that `TogglePanel` fails to touch therefore fails
        // the check below.
        for (Panel panel : panels) {
            (menu().*panel)->setActive(panel != c.own);
        }
        menu().tapToStartButton->setActive(true);
        // The grooming HUD is switched off first, so finding the stages holder visible afterwards
        // proves that showing the gameplay panel turned it on.
        menu().ToggleGroomingProcessUI(false);
        menu().TogglePanel(c.type, true);
        for (Panel panel : panels) {
            EXPECT_EQ(shown(menu().*panel), panel == c.own) << static_cast<int>(c.type);
        }
        EXPECT_EQ(shown(menu().tapToStartButton), !c.hidesStartControl) << static_cast<int>(c.type);
        EXPECT_EQ(shown(menu().groomingStagesHolder), c.type == PanelType::GamePlay)
            << static_cast<int>(c.type);

        menu().TogglePanel(c.type, false);
        // The other panels were already hidden by the show call, so this checks that the panel
        // itself goes away and that hiding it brings none of the others back.
        for (Panel panel : panels) {
            EXPECT_EQ(shown(menu().*panel), false) << "hiding touches only the own panel";
        }
    }
    menu().menuPanel->setActive(true);
    // The value 7 matches none of the panel types tested above. Such a call must leave the visible
    // menu panel alone.
    menu().TogglePanel(static_cast<PanelType>(7), true);
    EXPECT_TRUE(shown(menu().menuPanel));
}

TEST_F(MenuManagerTest, GroomingHudAndSpeechBubble) {
    // `Start` leaves the rotation buttons hidden, so they are turned on first. Otherwise the check
    // that the HUD call hides them would pass without it doing anything.
    menu().ToggleChairRotatingButtons(true);
    menu().ToggleGroomingProcessUI(false);
    for (auto holder : {menu().groomingStagesHolder, menu().groomingProgressHolder, menu().groomingGoalHolder,
                        menu().groomingChairRotateButtonsHolder}) {
        EXPECT_FALSE(holder->activeSelf()) << holder->name();
    }
    EXPECT_FALSE(shown(menu().phaseDoneButton));

    GroomRequestModel request;
    request.groomTargetSprite.texture = std::make_shared<engine::Texture2D>(2, 2);
    menu().SetCurrentGroomingRequest(request);
    EXPECT_EQ(menu().bubbleGoalImage->sprite.texture, request.groomTargetSprite.texture);
    EXPECT_EQ(menu().groomingGoalImage->sprite.texture, request.groomTargetSprite.texture);
    EXPECT_TRUE(shown(menu().speakBubbleHolder));
    EXPECT_TRUE(shown(menu().tapToStartButton));
    menu().DeactivateSpeachBubble();
    EXPECT_FALSE(shown(menu().speakBubbleHolder));
}

TEST_F(MenuManagerTest, PhaseDoneButtonSlidesInAndOut) {
    // Lets the slide-out begun by `Start` finish, so the button is really hidden before it is
    // asked to come in.
    runSeconds(0.5f);
    engine::Animator& anim = *menu().phaseDoneButtonAnim;
    menu().TogglePhaseDoneButtonState(true);
    EXPECT_TRUE(shown(menu().phaseDoneButton));
    EXPECT_TRUE(anim.getBool("In"));

    menu().TogglePhaseDoneButtonState(false);
    EXPECT_FALSE(anim.getBool("In"));
    EXPECT_TRUE(shown(menu().phaseDoneButton)) << "it slides out first";
    runSeconds(0.5f);
    EXPECT_FALSE(shown(menu().phaseDoneButton));
    // The delayed hide is looked up by name. Finding none pending shows that a hide request for a
    // hidden button returns before it schedules anything.
    menu().TogglePhaseDoneButtonState(false);
    EXPECT_FALSE(menu().isInvoking("DisablePhaseButton")) << "hiding a hidden button does nothing";
}

TEST_F(MenuManagerTest, TimedHidesAreNotPushedBackByLaterShows) {
    struct Case {
        const char* name;
        std::function<void()> show;
        engine::Ref<GameObject> MenuManager::*holder;
        float hideAfter; // seconds after the first show
    };
    const Case cases[] = {
        {"tutorial", [] { menu().ToggleTutorialState(true); }, &MenuManager::tutorialHolder, 3.0f},
        {"overlay", [] { menu().ShowTransitionOverlay(); }, &MenuManager::transitionOverlayPanel, 2.0f},
        {"emoji", [] { menu().ToggleEmojiExpression(true); }, &MenuManager::emojiExpressionHolder, 2.0f},
    };
    // For the tutorial, shows come at 0 and 1 second. The next wait of 1.75 reaches 2.75, where
    // the holder must still be up, and the last 0.25 reaches 3.0, where it must be gone. If the
    // second show restarted the timer, the holder would stay until 4.0.
    for (const Case& c : cases) {
        c.show();
        runSeconds(1.0f);
        c.show(); // ignored while showing (overlay, emoji) or hidden by the first call's timer (tutorial)
        runSeconds(c.hideAfter - 1.25f);
        EXPECT_TRUE(shown(menu().*c.holder)) << c.name;
        runSeconds(0.25f);
        EXPECT_FALSE(shown(menu().*c.holder)) << c.name;
    }
}

TEST_F(MenuManagerTest, OverlayAndEmojiShowOncePerShowing) {
    menu().ShowTransitionOverlay();
    runFrames(1);
    engine::Animator& overlay = *menu().overlayAnimator;
    EXPECT_TRUE(overlay.isPlaying("Transition"));
    // The motion is over after this second but the overlay is still up, so the next show call
    // falls within the same showing and must not set the trigger again.
    runSeconds(1.0f);
    EXPECT_FALSE(overlay.isPlaying("Transition"));
    menu().ShowTransitionOverlay();
    runFrames(1);
    EXPECT_FALSE(overlay.isPlaying("Transition")) << "the trigger fires once per showing";

    menu().ToggleEmojiExpression(false);
    EXPECT_EQ(menu().emojiExpressionImg->sprite.texture, menu().angryEmoji.texture);
    // The angry face is still showing, so this request is dropped and the texture stays. After the
    // 2 seconds below the holder is hidden again and the same request swaps in the happy face.
    menu().ToggleEmojiExpression(true);
    EXPECT_EQ(menu().emojiExpressionImg->sprite.texture, menu().angryEmoji.texture);
    runSeconds(2.0f);
    menu().ToggleEmojiExpression(true);
    EXPECT_EQ(menu().emojiExpressionImg->sprite.texture, menu().happyEmoji.texture);
}

TEST_F(MenuManagerTest, FirstHighscoreOfAnInstallationIsNotAnnounced) {
    // The first call stores 1 under `key_firstHS` and shows nothing. The second call finds the key
    // and opens the holder, which stays up for 5 seconds: still visible at 4.75 and hidden at 5.0.
    menu().ShowHighscoreReached();
    EXPECT_FALSE(shown(menu().highscoreHolder));
    EXPECT_EQ(engine::Preferences::getInt("key_firstHS"), 1);
    menu().ShowHighscoreReached();
    EXPECT_TRUE(shown(menu().highscoreHolder));
    runSeconds(4.75f);
    EXPECT_TRUE(shown(menu().highscoreHolder));
    runSeconds(0.25f);
    EXPECT_FALSE(shown(menu().highscoreHolder));
}

TEST_F(MenuManagerTest, ProgressAndResults) {
    menu().topSliderCircle->setActive(false);
    // The slider value is kept within 0.01 and 1, so 0 still leaves a sliver and 2 fills the bar.
    // The rows share one menu and run in order, so the marker is already on when the 0.99 row
    // begins.
    const std::tuple<float, float, bool> progress[] = {
        {0.0f, 0.01f, false}, {0.5f, 0.5f, false}, {2.0f, 1.0f, true}, {0.99f, 0.99f, true}};
    for (const auto& [perc, value, marker] : progress) {
        menu().UpdateProgress(perc);
        EXPECT_FLOAT_EQ(menu().progressSlider->value(), value) << perc;
        EXPECT_EQ(shown(menu().topSliderCircle), marker) << perc;
    }
    menu().ToggleProgressSlider(false);
    EXPECT_FALSE(shown(menu().progressSlider));

    GameObject::create("Money").addComponent<MoneyManager>();
    // The score keeps two decimals and gets a thousands comma, while the money is shortened from a
    // thousand up, as 2500 becomes "2.5k".
    const std::tuple<float, float, const char*, const char*> results[] = {
        {12.5f, 40.0f, "12.50m", "40"}, {1234.5f, 2500.0f, "1,234.50m", "2.5k"}};
    for (const auto& [score, earned, scoreText, earnedText] : results) {
        menu().UpdateFinalResults(score, earned);
        EXPECT_EQ(menu().finalScoreLabel->text, scoreText);
        EXPECT_EQ(menu().earnedMoneyLabel->text, earnedText);
    }
}

} // namespace
