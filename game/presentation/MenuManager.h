#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/core/MonoSingleton.h"
#include "game/presentation/PanelType.h"

#include <cstdint>
#include <string>

struct GroomRequestModel;

/// Owns every screen-space element: the panels, money counters, speech bubble, grooming HUD, tutorial
/// hint, transition overlay, emoji, highscore banner and results. Things that hide themselves do so by
/// delayed calls, which a later show does not cancel.
class MenuManager : public MonoSingleton<MenuManager> {
public:
    // Panels.
    engine::Ref<engine::GameObject> menuPanel;
    engine::Ref<engine::GameObject> gamePlayPanel;
    engine::Ref<engine::GameObject> gameOverPanel;
    engine::Ref<engine::GameObject> gameFinishedPanel;
    engine::Ref<engine::GameObject> shopUIHolder;

    /// The customer's speech bubble and the goal picture inside it.
    engine::Ref<engine::GameObject> speakBubbleHolder;
    engine::Ref<engine::Image> bubbleGoalImage;
    /// Name of the requested look inside the speech bubble.
    engine::Ref<engine::Text> bubbleGoalLabel;
    /// The shop's start control.
    engine::Ref<engine::GameObject> tapToStartButton;
    /// Money counters of the play view and of the shop view.
    engine::Ref<engine::Text> moneyLabel;
    engine::Ref<engine::Text> moneyLabelOnShoop;
    /// The money counter's coin icon; coins fly to it.
    engine::Ref<engine::Image> coinIcon;
    engine::Ref<engine::GameObject> highscoreHolder;
    engine::Ref<engine::Slider> progressSlider;
    /// Marker shown when the run progress is almost full.
    engine::Ref<engine::GameObject> topSliderCircle;
    /// World-space point in front of the camera where flying money ends.
    engine::Ref<engine::Transform> coinCollectTr;
    /// The grooming HUD's phase-done button.
    engine::Ref<engine::Button> phaseDoneButton;
    /// Full-screen transition overlay with its animation.
    engine::Ref<engine::GameObject> transitionOverlayPanel;
    /// Tutorial hint of the grooming HUD and how long it stays (seconds).
    engine::Ref<engine::GameObject> tutorialHolder;
    float tutorialActiveTime = 3.0f;
    // Grooming HUD.
    engine::Ref<engine::Image> groomingGoalImage;
    engine::Ref<engine::GameObject> groomingGoalHolder;
    engine::Ref<engine::GameObject> groomingStagesHolder;
    engine::Ref<engine::GameObject> groomingProgressHolder;
    engine::Ref<engine::GameObject> groomingChairRotateButtonsHolder;
    // The customer's emoji.
    engine::Ref<engine::GameObject> emojiExpressionHolder;
    engine::Ref<engine::Image> emojiExpressionImg;
    engine::Sprite happyEmoji;
    engine::Sprite angryEmoji;
    // Results of a run.
    engine::Ref<engine::Text> earnedMoneyLabel;
    engine::Ref<engine::Text> finalScoreLabel;
    /// The phase-done button's animation and its boolean parameter "In" (taken before the first frame).
    engine::Ref<engine::Animator> phaseDoneButtonAnim;
    std::int32_t HASH_IN = 0;
    /// The overlay's animation and its trigger "Transition" (taken before the first frame).
    engine::Ref<engine::Animator> overlayAnimator;
    std::int32_t HASH_TRANSITION = 0;

    /// Shows `panelType`'s panel after hiding the panels it replaces, or hides it.
    void TogglePanel(PanelType panelType, bool show);
    /// Both money counters show `moneyText`.
    void UpdateMoneyUI(const std::string& moneyText);
    /// Shows the request's goal picture in the speech bubble and the HUD, the bubble and the start control.
    void SetCurrentGroomingRequest(const GroomRequestModel& groomRequestModel);
    void DeactivateSpeachBubble();
    /// Shows or hides the stage icons, progress bar, goal picture and phase-done button (hiding also hides
    /// the chair-rotation buttons).
    void ToggleGroomingProcessUI(bool state);
    /// Slides the phase-done button in, or out and hides it 0.5 seconds later.
    void TogglePhaseDoneButtonState(bool show);
    /// Shows the tutorial hint (hidden `tutorialActiveTime` seconds later) or hides it.
    void ToggleTutorialState(bool show);
    void DeactivateTutorial();
    void ToggleChairRotatingButtons(bool state);
    /// Plays the transition overlay once and hides it 2 seconds later; ignored while it shows.
    void ShowTransitionOverlay();
    void DeacivateTransitionOverlay();
    /// Shows the happy or angry emoji for 2 seconds; ignored while one shows.
    void ToggleEmojiExpression(bool isHappy);
    void DisableEmojiExpression();
    engine::Ref<engine::Transform> GetCoinCollectTarget() const { return coinCollectTr; }
    /// Moves `coinCollectTr` to the world point 9 units in front of the main camera under the coin icon.
    void UpdateEarningTransform();
    /// Shows the highscore banner for 5 seconds, except the very first time on an installation.
    void ShowHighscoreReached();
    void DeactivateHighscore();
    void ToggleProgressSlider(bool show);
    /// Run progress: the slider shows `perc` within [0.01, 1]; above 0.98 the top marker appears.
    void UpdateProgress(float perc);
    /// The score as "{0:N2}m" and the money earned in the short money format.
    void UpdateFinalResults(float currentScore, float currentRunMoneyEarned);
    void DisablePhaseButton();
    /// Play button: starts the game.
    void PlayGame();
    /// Next-day and replay buttons: both reload the main scene.
    void NextLevel();
    void ReplayLevel();

    void Init() override;
    void start() override;
};
