/*
 * Holds the screen size and an optional safe area in one program-wide state. While no safe area is
 * set, it is computed from the current size on each call and so follows every resize.
 */
#include "engine/render/Screen.h"

#include "engine/core/Log.h"

#include <optional>

namespace engine {
namespace {

constexpr int kDefaultWidth = 1080;
constexpr int kDefaultHeight = 1920;

struct ScreenState {
    int width = kDefaultWidth;
    int height = kDefaultHeight;
    std::optional<Rect> safeArea;
};

ScreenState& state() {
    static ScreenState s;
    return s;
}

} // namespace

int Screen::width() {
    return state().width;
}

int Screen::height() {
    return state().height;
}

Rect Screen::safeArea() {
    const auto& s = state();
    return s.safeArea.value_or(Rect{0.0f, 0.0f, static_cast<float>(s.width), static_cast<float>(s.height)});
}

void Screen::setSize(int width, int height) {
    // Rejects the pair as a whole: 800 × 0 changes neither side, so the stored size is always
    // positive.
    if (width <= 0 || height <= 0) {
        Log::warning(fmt::format("Screen size {}x{} ignored: both sides must be positive.", width, height));
        return;
    }
    state().width = width;
    state().height = height;
}

void Screen::setSafeArea(const Rect& area) {
    state().safeArea = area;
}

void Screen::reset() {
    // Assigning a fresh state also drops the safe area.
    state() = ScreenState{};
}

} // namespace engine
