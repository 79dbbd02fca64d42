#include "engine/render/Screen.h"

#include "engine/core/Log.h"

namespace engine {
namespace {

struct State {
    int width = 1080;
    int height = 1920;
    glm::vec4 safeArea{0.0f, 0.0f, 1080.0f, 1920.0f};
};

State& state() {
    static State s;
    return s;
}

} // namespace

int Screen::width() {
    return state().width;
}

int Screen::height() {
    return state().height;
}

void Screen::setSize(int width, int height) {
    if (width < 1 || height < 1) {
        Log::error(fmt::format("Screen size {} x {} is not possible; it stays {} x {}.", width, height,
                               state().width, state().height));
        return;
    }
    state() = {width, height, {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}};
}

glm::vec4 Screen::safeArea() {
    return state().safeArea;
}

void Screen::setSafeArea(const glm::vec4& area) {
    state().safeArea = area;
}

} // namespace engine
