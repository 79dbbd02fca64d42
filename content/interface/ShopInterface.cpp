/*
 * Builds the whole interface in code as a tree of game objects and wires it to the game. Small
 * helpers make single elements; four build functions combine them into views and store the results
 * in the MenuManager's fields, through which the game reaches them later. Button callbacks look up
 * the LevelsManager or MenuManager instance at the time of the click. Widgets that other managers
 * need come back through output parameters and leave in ShopInterface, whose references and
 * pointers are valid only while those objects live.
 */
#include "content/interface/ShopInterface.h"

#include "content/interface/Celebration.h"
#include "content/interface/DayResults.h"
#include "content/interface/OverlayFade.h"
#include "content/interface/Pictures.h"
#include "content/interface/SlideIn.h"
#include "content/interface/StepHint.h"
#include "content/templates/Props.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UIRect.h"
#include "game/levels/LevelsManager.h"
#include "game/presentation/MenuManager.h"
#include "game/tools/GroomingElementType.h"

#include <functional>
#include <vector>

namespace content {
namespace {

using engine::GameObject;
using engine::Transform;

constexpr glm::vec4 kPanelColour{1.0f, 0.98f, 0.94f, 0.9f};
constexpr glm::vec4 kCardColour{1.0f, 0.98f, 0.94f, 1.0f};
constexpr glm::vec4 kButtonColour{0.30f, 0.69f, 0.47f, 1.0f};
constexpr glm::vec4 kInkColour{0.25f, 0.18f, 0.14f, 1.0f};

/// An element of `parent` pinned at `anchor` (fractions of the parent) with the given size.
GameObject& element(Transform& parent, const char* name, glm::vec2 anchor, glm::vec2 size,
                    glm::vec2 offset = glm::vec2(0.0f)) {
    GameObject& object = GameObject::create(name, &parent);
    auto& rect = object.addComponent<engine::UIRect>();
    // Both anchors share one point, so sizeDelta is the element's full size whatever the size of
    // its parent. At the reference resolution, anchor {0.5, 0.95} in a full-screen view is the
    // point 540 across and 1824 up.
    rect.anchorMin = rect.anchorMax = anchor;
    rect.sizeDelta = size;
    rect.anchoredPosition = offset;
    return object;
}

/// An element stretched over `parent`.
GameObject& layer(Transform& parent, const char* name) {
    GameObject& object = GameObject::create(name, &parent);
    object.addComponent<engine::UIRect>().stretch();
    return object;
}

engine::Text& label(GameObject& object, const std::string& text, float size) {
    auto& label = object.addComponent<engine::Text>();
    label.text = text;
    label.fontSize = size;
    label.color = kInkColour;
    // Text does not take the pointer, so a caption stretched over its whole button leaves the
    // press to the button's picture.
    label.raycastTarget = false;
    return label;
}

// Pictures ignore the pointer unless asked, so panels and icons do not get in the way of dragging
// over the pet; only button() passes true.
engine::Image& picture(GameObject& object, const glm::vec4& colour, bool catchesPointer = false) {
    auto& image = object.addComponent<engine::Image>();
    image.color = colour;
    image.raycastTarget = catchesPointer;
    return image;
}

/// A coloured button with a caption that calls `onClick`.
engine::Button& button(Transform& parent, const char* name, const std::string& caption, glm::vec2 anchor,
                       glm::vec2 size, std::function<void()> onClick) {
    GameObject& object = element(parent, name, anchor, size);
    picture(object, kButtonColour, true);
    auto& pressable = object.addComponent<engine::Button>();
    pressable.onClick.subscribe(std::move(onClick));
    label(layer(object.transform(), "Caption"), caption, 56.0f).color = glm::vec4(1.0f);
    return pressable;
}

/// A horizontal bar whose fill follows its value.
engine::Slider& bar(Transform& parent, const char* name, glm::vec2 anchor, glm::vec2 size) {
    GameObject& object = element(parent, name, anchor, size);
    picture(object, {0.85f, 0.80f, 0.74f, 1.0f});
    auto& slider = object.addComponent<engine::Slider>();
    GameObject& fill = layer(object.transform(), "Fill");
    picture(fill, kButtonColour);
    slider.fillRect = fill.getComponent<engine::UIRect>();
    return slider;
}

/// The balance with its coin in the upper left corner; returns the coin.
GameObject& addMoneyCounter(Transform& view, engine::Ref<engine::Text>& moneyLabel) {
    // The shop and play views each get their own coin and text. The text reaches the menu through
    // the reference parameter, the coin through the return value.
    GameObject& coin = element(view, "Coin", {0.06f, 0.95f}, {90.0f, 90.0f});
    picture(coin, glm::vec4(1.0f)).sprite = Pictures::coin();
    engine::Text& money = label(element(view, "Money", {0.2f, 0.95f}, {220.0f, 90.0f}), "0", 64.0f);
    money.alignment = engine::TextAlignment::MiddleLeft;
    moneyLabel = money;
    return coin;
}

// Builds the view the day opens in. The bubble and the start button begin hidden, while the
// balance and the day stay visible throughout the view.
void buildShopView(MenuManager& menu, Transform& root, engine::Text*& dayLabel) {
    GameObject& shop = layer(root, "Shop view");
    menu.shopUIHolder = shop;
    addMoneyCounter(shop.transform(), menu.moneyLabelOnShoop);
    dayLabel = &label(element(shop.transform(), "Day", {0.5f, 0.95f}, {400.0f, 90.0f}), "DAY 1", 72.0f);

    // The bubble comes up when a customer reaches the counter with a request.
    GameObject& bubble = element(shop.transform(), "Speech bubble", {0.73f, 0.78f}, {400.0f, 360.0f});
    picture(bubble, kPanelColour);
    menu.speakBubbleHolder = bubble;
    menu.bubbleGoalImage =
        picture(element(bubble.transform(), "Goal", {0.5f, 0.58f}, {250.0f, 250.0f}), glm::vec4(1.0f));
    menu.bubbleGoalLabel =
        label(element(bubble.transform(), "Goal name", {0.5f, 0.12f}, {420.0f, 70.0f}), "", 52.0f);
    bubble.setActive(false);

    menu.tapToStartButton =
        button(shop.transform(), "Start", "TAP TO START", {0.5f, 0.12f}, {640.0f, 180.0f}, [] {
            LevelsManager::instance()->StartGroomingProcess();
        }).gameObject();
    menu.tapToStartButton->setActive(false);
}

// Builds the grooming view and returns it. The bar, the stage icons in step order and the coin
// object go back through the output parameters. The view is still active on return;
// buildShopInterface() hides it.
GameObject& buildPlayView(MenuManager& menu, Transform& root, engine::Slider*& stepProgress,
                          std::vector<engine::Image*>& stageIcons, GameObject*& cashIcon) {
    GameObject& play = layer(root, "Play view");
    menu.gamePlayPanel = play;
    GameObject& coin = addMoneyCounter(play.transform(), menu.moneyLabel);
    menu.coinIcon = coin.getComponent<engine::Image>();
    cashIcon = &coin;

    GameObject& stages = element(play.transform(), "Stages", {0.5f, 0.88f}, {560.0f, 110.0f});
    menu.groomingStagesHolder = stages;
    // The index is both the slot and the step type. Centres fall at 0.125, 0.375, 0.625 and 0.875
    // of the 560 width, 140 apart, which leaves 30 between icons 110 wide. The cast relies on
    // GroomingElementType numbering its steps from 0 in the order the icons should appear.
    for (int i = 0; i < 4; ++i) {
        GameObject& icon = element(stages.transform(), "Stage", {0.125f + 0.25f * i, 0.5f}, {110.0f, 110.0f});
        stageIcons.push_back(&picture(icon, glm::vec4(1.0f)));
        picture(element(icon.transform(), "Pictogram", {0.5f, 0.5f}, {76.0f, 76.0f}), glm::vec4(1.0f))
            .sprite = Pictures::stepPictogram(static_cast<GroomingElementType>(i));
    }
    GameObject& progress = element(play.transform(), "Step progress", {0.5f, 0.81f}, {700.0f, 40.0f});
    menu.groomingProgressHolder = progress;
    stepProgress = &bar(progress.transform(), "Bar", {0.5f, 0.5f}, {700.0f, 40.0f});
    // Under the bar: DONE comes only with a full bar.
    auto& hint = progress.addComponent<StepHint>();
    // An anchor outside 0 to 1 lies outside the parent: -0.6 of the 40 high holder is 24 below its
    // bottom edge. As a child of the holder, the hint is shown and hidden with the bar.
    hint.label = label(element(progress.transform(), "Hint", {0.5f, -0.6f}, {900.0f, 56.0f}),
                       StepHint::kWorking, 40.0f);

    GameObject& goal = element(play.transform(), "Goal", {0.88f, 0.88f}, {200.0f, 200.0f});
    picture(goal, kPanelColour);
    menu.groomingGoalHolder = goal;
    menu.groomingGoalImage =
        picture(element(goal.transform(), "Picture", {0.5f, 0.5f}, {160.0f, 160.0f}), glm::vec4(1.0f));

    GameObject& tutorial = element(play.transform(), "Tutorial", {0.5f, 0.25f}, {800.0f, 90.0f});
    label(tutorial, "Drag over the pet to fill the bar", 56.0f);
    menu.tutorialHolder = tutorial;

    // This layer has no picture of its own; it groups the two buttons so that they can be shown
    // and hidden together.
    GameObject& chair = layer(play.transform(), "Chair buttons");
    menu.groomingChairRotateButtonsHolder = chair;
    button(chair.transform(), "Turn left", "<", {0.1f, 0.1f}, {160.0f, 160.0f},
           [] { LevelsManager::instance()->RotateShopsGroomingChair(false); });
    button(chair.transform(), "Turn right", ">", {0.9f, 0.1f}, {160.0f, 160.0f},
           [] { LevelsManager::instance()->RotateShopsGroomingChair(true); });

    menu.phaseDoneButton = button(play.transform(), "Step done", "DONE", {0.5f, 0.1f}, {480.0f, 170.0f},
                                  [] { LevelsManager::instance()->MoveToNextGroomingProcess(); });
    // The button's "In" slides it up when the step is complete and away when the next step starts.
    menu.phaseDoneButton->gameObject().addComponent<engine::Animator>();
    // SlideIn looks up the Animator once, in awake(), so the Animator has to be on the object
    // first. Without one, wanted() stays false and the button never slides in.
    menu.phaseDoneButton->gameObject().addComponent<SlideIn>();
    return play;
}

void buildResultViews(MenuManager& menu, Transform& root) {
    GameObject& finished = layer(root, "Day finished view");
    menu.gameFinishedPanel = finished;
    // Confetti and coins rain around the card as it comes up, behind it, so its figures stay readable.
    layer(finished.transform(), "Celebration").addComponent<Celebration>();
    GameObject& card = element(finished.transform(), "Card", {0.5f, 0.55f}, {800.0f, 700.0f});
    picture(card, kCardColour);
    engine::Text& title =
        label(element(card.transform(), "Title", {0.5f, 0.86f}, {760.0f, 100.0f}), "DAY COMPLETE", 76.0f);
    // Placed on the root rather than on the finished view: that view starts hidden, and the
    // opening balance has to be recorded in the first frame.
    auto& results = root.gameObject().addComponent<DayResults>();
    results.titleLabel = title;
    // Makes one line of the card: the caption on the left and, stretched over the same line, the
    // value aligned right. Returns the value's text, left empty here. The card is captured by
    // reference, so the lambda must not outlive this function.
    const auto row = [&card](const char* caption, float height) -> engine::Text& {
        GameObject& line = element(card.transform(), caption, {0.5f, height}, {600.0f, 80.0f});
        label(line, caption, 56.0f).alignment = engine::TextAlignment::MiddleLeft;
        engine::Text& value = label(layer(line.transform(), "Value"), "", 60.0f);
        value.alignment = engine::TextAlignment::MiddleRight;
        return value;
    };
    menu.earnedMoneyLabel = row("Earned", 0.68f);
    // Rows are 600 wide in the 800 wide card, so they end at 700. The coin, centred at 0.93 * 800
    // = 744, begins at 712 and clears the value.
    picture(element(card.transform(), "Coin", {0.93f, 0.68f}, {64.0f, 64.0f}), glm::vec4(1.0f)).sprite =
        Pictures::coin();
    results.customersLabel = row("Customers", 0.55f);
    menu.finalScoreLabel = row("Score", 0.42f);
    button(card.transform(), "Next day", "NEXT DAY", {0.5f, 0.15f}, {560.0f, 160.0f},
           [] { MenuManager::instance()->NextLevel(); });

    GameObject& over = layer(root, "Game over view");
    menu.gameOverPanel = over;
    button(over.transform(), "Replay", "REPLAY", {0.5f, 0.4f}, {560.0f, 160.0f},
           [] { MenuManager::instance()->ReplayLevel(); });

    GameObject& start = layer(root, "Menu view");
    menu.menuPanel = start;
    button(start.transform(), "Play", "PLAY", {0.5f, 0.4f}, {560.0f, 160.0f},
           [] { MenuManager::instance()->PlayGame(); });
}

// These elements belong to no single view, so they hang from the root and can appear over
// whichever view is active. They are built last to come after the views among the root's children.
void buildOverlays(MenuManager& menu, Transform& root) {
    GameObject& highscore = element(root, "Highscore", {0.5f, 0.66f}, {700.0f, 120.0f});
    label(highscore, "NEW HIGHSCORE!", 72.0f);
    menu.highscoreHolder = highscore;
    highscore.setActive(false);

    GameObject& emoji = element(root, "Emoji", {0.74f, 0.6f}, {200.0f, 200.0f});
    menu.emojiExpressionHolder = emoji;
    emoji.setActive(false);
    menu.emojiExpressionImg = picture(emoji, glm::vec4(1.0f));
    menu.happyEmoji = Pictures::emoji(true);
    menu.angryEmoji = Pictures::emoji(false);

    GameObject& overlay = layer(root, "Transition overlay");
    // The picture does not catch the pointer, so the buttons under the flash can still be pressed.
    overlay.addComponent<OverlayFade>().image = picture(overlay, glm::vec4(1.0f));
    menu.transitionOverlayPanel = overlay;
}

} // namespace

ShopInterface buildShopInterface() {
    GameObject::create("Event System").addComponent<engine::EventSystem>();
    auto& canvas = GameObject::create("Interface").addComponent<engine::Canvas>();
    canvas.referenceResolution = {1080.0f, 1920.0f};
    Transform& root = canvas.transform();
    MenuManager& menu = canvas.gameObject().addComponent<MenuManager>();

    // These pointers are null until the builders below set them. The return dereferences all
    // three, so the shop and play views must both be built first.
    engine::Text* dayLabel = nullptr;
    engine::Slider* stepProgress = nullptr;
    std::vector<engine::Image*> stageIcons;
    GameObject* cashIcon = nullptr;
    buildShopView(menu, root, dayLabel);
    GameObject& play = buildPlayView(menu, root, stepProgress, stageIcons, cashIcon);
    buildResultViews(menu, root);
    buildOverlays(menu, root);
    // The day opens in the shop view; the game shows the other views when it needs them.
    for (const auto& view :
         {menu.gamePlayPanel, menu.gameFinishedPanel, menu.gameOverPanel, menu.menuPanel}) {
        view->setActive(false);
    }
    // Created without a parent, so it stands outside the canvas, unlike the coin icons.
    menu.coinCollectTr = GameObject::create("Coin target").transform();
    return {*dayLabel, *stepProgress, std::move(stageIcons), *cashIcon, play.transform()};
}

} // namespace content
