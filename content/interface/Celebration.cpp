/*
 * Makes a set of pieces once in awake(), then replays the same shower with them whenever the
 * object is enabled. onEnable() resets the clock, update() advances it, and both pass the pieces
 * to place(), which derives position and visibility from the elapsed time. Nothing accumulates per
 * piece, so resetting the clock is a full restart.
 */
#include "content/interface/Celebration.h"

#include "content/interface/Pictures.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"

#include <cmath>
#include <random>

namespace content {
namespace {

constexpr glm::vec4 kConfetti[] = {{0.95f, 0.45f, 0.65f, 1.0f},
                                   {0.35f, 0.55f, 0.95f, 1.0f},
                                   {0.55f, 0.80f, 0.40f, 1.0f},
                                   {0.98f, 0.70f, 0.25f, 1.0f},
                                   {0.70f, 0.50f, 0.90f, 1.0f}};
/// Reference height of the screen in canvas pixels, and how far above and below it a piece starts and ends.
constexpr float kScreenHeight = 1920.0f;
constexpr float kMargin = 80.0f;

} // namespace

void Celebration::awake() {
    // Its own generator: the celebration does not move the game's random sequence.
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < pieces; ++i) {
        const bool coin = i % 4 == 0;
        engine::GameObject& object = engine::GameObject::create(coin ? "Coin" : "Confetti", &transform());
        auto& rect = object.addComponent<engine::UIRect>();
        rect.sizeDelta = coin ? glm::vec2(64.0f) : glm::vec2(22.0f + 14.0f * unit(random), 34.0f);
        auto& image = object.addComponent<engine::Image>();
        image.raycastTarget = false;
        if (coin) {
            image.sprite = Pictures::coin();
        } else {
            image.color = kConfetti[i % 5];
        }
        // Speeds run from 1 / seconds to 1.5 / seconds and no start is negative, so even the
        // slowest piece has fallen a full screen once `seconds` is up.
        pieces_.push_back({.rect = rect,
                           .x = 0.03f + 0.94f * unit(random),
                           .start = 0.4f * unit(random),
                           .speed = 1.0f / seconds * (1.0f + 0.5f * unit(random)),
                           .sway = 6.28f * unit(random)});
    }
}

void Celebration::onEnable() {
    elapsed_ = 0.0f;
    playing_ = true;
    for (Piece& piece : pieces_) {
        place(piece);
    }
}

void Celebration::update() {
    if (!playing_) {
        return;
    }
    elapsed_ += engine::Time::deltaTime();
    // Updated before the pieces are placed, so the last pass hides them all.
    playing_ = elapsed_ < seconds;
    for (Piece& piece : pieces_) {
        place(piece);
    }
}

void Celebration::place(Piece& piece) const {
    if (!piece.rect) {
        return;
    }
    const float fallen = piece.start + elapsed_ * piece.speed;
    const bool falling = playing_ && fallen < 1.0f;
    piece.rect->gameObject().setActive(falling);
    piece.rect->anchorMin = piece.rect->anchorMax = {piece.x, 1.0f};
    const float sway = 30.0f * std::sin(piece.sway + 5.0f * elapsed_);
    // Measured from the top edge: fallen 0 gives y = 80, above the screen, and fallen 1 gives 80 -
    // 2080 = -2000, which is 80 below its bottom.
    piece.rect->anchoredPosition = {sway, kMargin - fallen * (kScreenHeight + 2.0f * kMargin)};
}

} // namespace content
