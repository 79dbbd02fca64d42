/*
 * Shows, hides and fills the screen-space UI for the rest of the game and passes its play, next
 * and replay buttons on to GameManager. start() looks up two animators and their parameter hashes,
 * then sends the phase-done button, overlay, tutorial hint and chair buttons to their hidden
 * state. Elements that vanish by themselves share one pattern: the show method activates the
 * object and uses invoke to schedule a named method that deactivates it. The helpers at the top
 * skip unset references, so a scene may lack some of the elements.
 */
#include "game/presentation/MenuManager.h"

#include "engine/anim/AnimatorHash.h"
#include "engine/render/Camera.h"
#include "engine/storage/Preferences.h"
#include "engine/ui/UIRect.h"
#include "game/core/GameManager.h"
#include "game/core/MoneyManager.h"
#include "game/core/NumberFormat.h"
#include "game/levels/GroomRequestModel.h"

#include <algorithm>

namespace {

constexpr std::string_view kFirstHighscoreKey = "key_firstHS";
constexpr float kPhaseButtonHideDelay = 0.5f;
constexpr float kOverlayTime = 2.0f;
constexpr float kEmojiTime = 2.0f;
constexpr float kHighscoreTime = 5.0f;
constexpr float kCoinTargetDepth = 9.0f;

void setActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (object) {
        object->setActive(active);
    }
}

// Serves component references such as buttons and sliders, and switches the whole object that
// holds the component. For a Ref<GameObject> the non-template overload above wins.
template <class T>
void setActive(const engine::Ref<T>& component, bool active) {
    if (component) {
        component->gameObject().setActive(active);
    }
}

void setText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (label) {
        label->text = text;
    }
}

void setSprite(const engine::Ref<engine::Image>& image, const engine::Sprite& sprite) {
    if (image) {
        image->sprite = sprite;
    }
}

} // namespace

void MenuManager::Init() {
    // Cleared before the base Init runs, so that whatever the base does with the flag sees false.
    persistOnSceneLoad = false;
    MonoSingleton::Init();
}

void MenuManager::start() {
    // The coin target keeps its scene position for the first second, until this call projects the
    // icon.
    invoke(
        "UpdateEarningTransform", [this] { UpdateEarningTransform(); }, 1.0f);
    // The animator and HASH_IN must be ready before the toggle below, which sets that parameter
    // when it slides the button out.
    phaseDoneButtonAnim = phaseDoneButton ? phaseDoneButton->getComponent<engine::Animator>() : nullptr;
    HASH_IN = engine::animatorHash("In");
    TogglePhaseDoneButtonState(false);
    overlayAnimator =
        transitionOverlayPanel ? transitionOverlayPanel->getComponent<engine::Animator>() : nullptr;
    HASH_TRANSITION = engine::animatorHash("Transition");
    DeacivateTransitionOverlay();
    ToggleTutorialState(false);
    ToggleChairRotatingButtons(false);
}

void MenuManager::TogglePanel(PanelType panelType, bool show) {
    // Points at the member reference itself, so the loop below can tell the wanted panel apart by
    // address, even when several references are unset.
    const engine::Ref<engine::GameObject>* own = nullptr;
    switch (panelType) {
    case PanelType::Menu:
        own = &menuPanel;
        break;
    case PanelType::GamePlay:
        own = &gamePlayPanel;
        break;
    case PanelType::GameOver:
        own = &gameOverPanel;
        break;
    case PanelType::GameFinished:
        own = &gameFinishedPanel;
        break;
    case PanelType::Shop:
        own = &shopUIHolder;
        break;
    default:
        return;
    }
    // Only showing touches the other four panels; hiding one leaves the rest as they are.
    if (show) {
        for (const auto* panel :
             {&menuPanel, &gamePlayPanel, &gameOverPanel, &gameFinishedPanel, &shopUIHolder}) {
            if (panel != own) {
                setActive(*panel, false);
            }
        }
        // The shop opens without its start control, which SetCurrentGroomingRequest brings up once
        // there is a request to work on.
        if (panelType == PanelType::Shop) {
            setActive(tapToStartButton, false);
        }
    }
    setActive(*own, show);
    if (show && panelType == PanelType::GamePlay) {
        ToggleGroomingProcessUI(true);
    }
}

void MenuManager::UpdateMoneyUI(const std::string& moneyText) {
    setText(moneyLabel, moneyText);
    setText(moneyLabelOnShoop, moneyText);
}

void MenuManager::SetCurrentGroomingRequest(const GroomRequestModel& groomRequestModel) {
    setSprite(bubbleGoalImage, groomRequestModel.groomTargetSprite);
    // The HUD picture is filled together with the bubble, so it is already right when the grooming
    // HUD is shown later.
    setSprite(groomingGoalImage, groomRequestModel.groomTargetSprite);
    setText(bubbleGoalLabel, groomRequestModel.groomName);
    setActive(speakBubbleHolder, true);
    setActive(tapToStartButton, true);
}

void MenuManager::DeactivateSpeachBubble() {
    setActive(speakBubbleHolder, false);
}

void MenuManager::ToggleGroomingProcessUI(bool state) {
    setActive(groomingStagesHolder, state);
    setActive(groomingProgressHolder, state);
    setActive(groomingGoalHolder, state);
    setActive(phaseDoneButton, state);
    // Showing the HUD leaves the chair buttons alone; they need their own
    // ToggleChairRotatingButtons(true).
    if (!state) {
        ToggleChairRotatingButtons(false);
    }
}

void MenuManager::TogglePhaseDoneButtonState(bool show) {
    if (!phaseDoneButton) {
        return;
    }
    engine::GameObject& button = phaseDoneButton->gameObject();
    // A request that matches the button's active state ends here, so the grooming tools can ask
    // for the button on each contact step at no cost.
    if (show == button.activeSelf()) {
        return;
    }
    if (show) {
        button.setActive(true);
    } else {
        // The object stays active for half a second so the slide-out started below can play;
        // deactivating it at once would cut the animation off.
        invoke(
            "DisablePhaseButton", [this] { DisablePhaseButton(); }, kPhaseButtonHideDelay);
    }
    if (phaseDoneButtonAnim) {
        phaseDoneButtonAnim->setBool(HASH_IN, show);
    }
}

void MenuManager::DisablePhaseButton() {
    setActive(phaseDoneButton, false);
}

void MenuManager::ToggleTutorialState(bool show) {
    setActive(tutorialHolder, show);
    // Only showing schedules the hide. DeactivateTutorial comes back through this method with
    // false, so the delayed call does not schedule itself again.
    if (show) {
        invoke(
            "DeactivateTutorial", [this] { DeactivateTutorial(); }, tutorialActiveTime);
    }
}

void MenuManager::DeactivateTutorial() {
    ToggleTutorialState(false);
}

void MenuManager::ToggleChairRotatingButtons(bool state) {
    setActive(groomingChairRotateButtonsHolder, state);
}

void MenuManager::ShowTransitionOverlay() {
    // The panel's active state doubles as a busy flag: a repeated call neither restarts the
    // animation nor schedules a second hide.
    if (!transitionOverlayPanel || transitionOverlayPanel->activeSelf()) {
        return;
    }
    // Activated before the trigger is set, so the animator sits on an active object when it
    // receives it.
    transitionOverlayPanel->setActive(true);
    if (overlayAnimator) {
        overlayAnimator->setTrigger(HASH_TRANSITION);
    }
    invoke(
        "DeacivateTransitionOverlay", [this] { DeacivateTransitionOverlay(); }, kOverlayTime);
}

void MenuManager::DeacivateTransitionOverlay() {
    setActive(transitionOverlayPanel, false);
}

void MenuManager::ToggleEmojiExpression(bool isHappy) {
    // A reaction that arrives while an emoji shows is dropped, so the first one keeps its picture
    // for its full time.
    if (!emojiExpressionHolder || emojiExpressionHolder->activeSelf()) {
        return;
    }
    setSprite(emojiExpressionImg, isHappy ? happyEmoji : angryEmoji);
    emojiExpressionHolder->setActive(true);
    invoke(
        "DisableEmojiExpression", [this] { DisableEmojiExpression(); }, kEmojiTime);
}

void MenuManager::DisableEmojiExpression() {
    setActive(emojiExpressionHolder, false);
}

// Finds the icon's screen position, from its UIRect or else from the centre of its computed
// placement, and projects it into the world. Money decks fly to the resulting point. If the icon,
// the target or the main camera is missing, the target stays where it was.
void MenuManager::UpdateEarningTransform() {
    const engine::Camera* camera = engine::Camera::main();
    if (!coinIcon || !coinCollectTr || !camera) {
        return;
    }
    const engine::UIRect* rect = coinIcon->getComponent<engine::UIRect>();
    const glm::vec2 screen =
        rect ? rect->screenPosition() : engine::UIRect::placementOf(coinIcon->gameObject()).rect.center();
    coinCollectTr->setPosition(camera->screenToWorldPoint({screen, kCoinTargetDepth}));
}

void MenuManager::ShowHighscoreReached() {
    // The stored flag makes the first call silent: it reads 0, writes 1 and returns. The second
    // call reads 1 and shows the banner, also after a restart, since the flag lives in the
    // preferences.
    if (engine::Preferences::getInt(kFirstHighscoreKey, 0) == 0) {
        engine::Preferences::setInt(kFirstHighscoreKey, 1);
        return;
    }
    setActive(highscoreHolder, true);
    invoke(
        "DeactivateHighscore", [this] { DeactivateHighscore(); }, kHighscoreTime);
}

void MenuManager::DeactivateHighscore() {
    setActive(highscoreHolder, false);
}

void MenuManager::ToggleProgressSlider(bool show) {
    setActive(progressSlider, show);
}

void MenuManager::UpdateProgress(float perc) {
    // Keeps the slider off its empty end: 0 becomes 0.01, and 1.7 becomes 1.
    const float value = std::clamp(perc, 0.01f, 1.0f);
    if (progressSlider) {
        progressSlider->setValue(value);
    }
    // Tests the clamped value, so 0.985 shows the marker and 0.98 does not. This method only
    // switches the marker on; a later, lower value leaves it visible.
    if (value > 0.98f && topSliderCircle && !topSliderCircle->activeInHierarchy()) {
        topSliderCircle->setActive(true);
    }
}

void MenuManager::UpdateFinalResults(float currentScore, float currentRunMoneyEarned) {
    // A score of 12.5 reads "12.50m".
    setText(finalScoreLabel, NumberFormat::Format(currentScore, "N2") + "m");
    setText(earnedMoneyLabel, MoneyManager::instance()->FormatEveryThirdPower(currentRunMoneyEarned, "N0"));
}

void MenuManager::PlayGame() {
    GameManager::instance()->StartGame(false);
}

void MenuManager::NextLevel() {
    GameManager::instance()->PlayNextLevel();
}

void MenuManager::ReplayLevel() {
    GameManager::instance()->PlayNextLevel();
}
