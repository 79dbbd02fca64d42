/*
 * Turns queued pointer events into per-frame button state. The feed functions only append to the
 * queue; `update` replays it in order, so the getters show an event only after the next `update`.
 * All of it shares one static state without a lock, so feeding, updating and reading belong on one
 * thread.
 */
#include "engine/input/Input.h"

#include <vector>

namespace engine {
namespace {

enum class Kind { Down, Move, Up };

struct PointerEvent {
    Kind kind;
    glm::vec2 position;
};

struct InputState {
    std::vector<PointerEvent> queue;
    glm::vec2 position{0.0f};
    bool held = false;
    bool down = false;
    bool up = false;
    std::function<bool(glm::vec2)> overUI;
};

InputState& state() {
    static InputState s;
    return s;
}

} // namespace

bool Input::getMouseButtonDown(int button) {
    return button == 0 && state().down;
}
bool Input::getMouseButtonUp(int button) {
    return button == 0 && state().up;
}
bool Input::getMouseButton(int button) {
    return button == 0 && state().held;
}
glm::vec2 Input::mousePosition() {
    return state().position;
}

void Input::pointerDown(glm::vec2 position) {
    state().queue.push_back({Kind::Down, position});
}
void Input::pointerMove(glm::vec2 position) {
    state().queue.push_back({Kind::Move, position});
}
void Input::pointerUp(glm::vec2 position) {
    state().queue.push_back({Kind::Up, position});
}

bool Input::isPointerOverUI() {
    auto& s = state();
    return s.overUI && s.overUI(s.position);
}

void Input::setPointerOverUIQuery(std::function<bool(glm::vec2)> query) {
    state().overUI = std::move(query);
}

void Input::update() {
    auto& s = state();
    s.down = false;
    s.up = false;
    for (const auto& e : s.queue) {
        s.position = e.position;
        // A press while held, or a release while not, moves the position but raises no flag. A tap
        // queued within one frame leaves `down` and `up` true and `held` false.
        if (e.kind == Kind::Down && !s.held) {
            s.down = true;
            s.held = true;
        } else if (e.kind == Kind::Up && s.held) {
            s.up = true;
            s.held = false;
        }
    }
    s.queue.clear();
}

void Input::reset() {
    // Moved out first, because the fresh state below would drop the query.
    auto query = std::move(state().overUI);
    state() = InputState{};
    state().overUI = std::move(query);
}

} // namespace engine
