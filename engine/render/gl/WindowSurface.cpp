/*
 * Creates, feeds and tears down an SDL window and its OpenGL context. The pair is built in stages
 * by `open`, and the returned surface then owns both until its destructor. `pumpEvents` drains
 * SDL's queue, shows each event to the render system's listener first, then turns quit, focus,
 * mouse and touch events into calls on `Application` and `Input`. Pointer positions pass through
 * `toScreen` or `touchToScreen`, which query the current sizes on each call, so a resize needs no
 * event handling here.
 */
#include "engine/render/gl/WindowSurface.h"

#include "engine/core/Application.h"
#include "engine/gpu/ComputeDevices.h"
#include "engine/input/Input.h"
#include "engine/render/gl/RenderSystem.h"

#include <SDL.h>
#include <fmt/format.h>
#include <glm/common.hpp>

namespace engine {
namespace {

SDL_Window* asWindow(void* window) {
    return static_cast<SDL_Window*>(window);
}

void quitApplication() {
    if (Application* app = Application::current()) {
        app->quit();
    }
}

void setFocused(bool focused) {
    if (Application* app = Application::current()) {
        app->setFocused(focused);
    }
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// SDL's session-bus connection keeps libdbus allocations that only a full SDL shutdown would free; that would
// also unload the GL driver mid-run, so the leak checker is told to ignore them instead.
extern "C" const char* __lsan_default_suppressions() {
    // The leak checker finds this function by its exact unmangled name, hence the C linkage; each
    // suppression takes one line of the string.
    return "leak:libdbus-1.so\n";
}
#endif

std::unique_ptr<WindowSurface> WindowSurface::open(glm::ivec2 size, const std::string& title,
                                                   std::string& error) {
    if (size.x < 1 || size.y < 1) {
        error = fmt::format("The window size {}x{} is not valid.", size.x, size.y);
        return nullptr;
    }
    // SDL's video system stays up once started: shutting it down would unload the GL driver only for the
    // next window to load it again.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = fmt::format("Could not start SDL's video system: {}", SDL_GetError());
        return nullptr;
    }
    // The attributes must be set before the window is created, because SDL picks the window's
    // pixel format from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Zero sets no minimum for depth bits in the window's own framebuffer.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    // With high-DPI allowed, `size` is in window coordinates, so the drawable may have more pixels
    // than were asked for.
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        error = fmt::format("Could not open a window: {}", SDL_GetError());
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        error = fmt::format("Could not create an OpenGL 3.3 core context for the window: {}", SDL_GetError());
        // No surface owns the window yet, so it has to be destroyed by hand on this path. The
        // error text is taken first, since later SDL calls may replace it.
        SDL_DestroyWindow(window);
        return nullptr;
    }
    // This acts on the current context, which `SDL_GL_CreateContext` has just set. The result is
    // not checked, so a driver that refuses vsync still gets a working window.
    SDL_GL_SetSwapInterval(1);
    // The constructor is private, so `std::make_unique` could not call it.
    std::unique_ptr<WindowSurface> surface(new WindowSurface());
    surface->window_ = window;
    surface->context_ = context;
    return surface;
}

WindowSurface::~WindowSurface() {
    // Runs first, while the GL context still exists; the context then goes before the window it
    // was created for.
    ComputeDevices::contextDestroyed();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    SDL_DestroyWindow(asWindow(window_));
}

glm::ivec2 WindowSurface::drawableSize() const {
    glm::ivec2 size;
    SDL_GL_GetDrawableSize(asWindow(window_), &size.x, &size.y);
    return size;
}

void WindowSurface::present() {
    SDL_GL_SwapWindow(asWindow(window_));
}

// Scales by the ratio of drawable to window size, then flips y. With an 800x600 window and a
// 1600x1200 drawable the scale is 2, so (100, 50) becomes (200, 1200 - 100) = (200, 1100).
// Clamping the window size to at least 1 avoids a division by zero.
glm::vec2 WindowSurface::toScreen(float x, float y) const {
    glm::ivec2 windowSize;
    SDL_GetWindowSize(asWindow(window_), &windowSize.x, &windowSize.y);
    const glm::vec2 drawable(drawableSize());
    const glm::vec2 scale = drawable / glm::max(glm::vec2(windowSize), glm::vec2(1.0f));
    return {x * scale.x, drawable.y - y * scale.y};
}

// Touch positions are already fractions of the window, so only the drawable size is needed: (0.25,
// 0.25) on 1600x1200 gives (400, 900).
glm::vec2 WindowSurface::touchToScreen(float x, float y) const {
    const glm::vec2 drawable(drawableSize());
    return {x * drawable.x, drawable.y - y * drawable.y};
}

void WindowSurface::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (const auto& listener = RenderSystem::eventListener()) {
            listener(&event);
        }
        switch (event.type) {
        case SDL_QUIT:
            quitApplication();
            break;
        case SDL_WINDOWEVENT:
            // SDL may also send `SDL_QUIT` when the last window closes, so one click can request
            // quitting twice.
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                quitApplication();
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                setFocused(true);
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                setFocused(false);
            }
            break;
        // Touches also arrive as synthesized mouse events; those are skipped so each touch counts once.
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
                Input::pointerDown(toScreen(float(event.button.x), float(event.button.y)));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && event.button.which != SDL_TOUCH_MOUSEID) {
                Input::pointerUp(toScreen(float(event.button.x), float(event.button.y)));
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID) {
                Input::pointerMove(toScreen(float(event.motion.x), float(event.motion.y)));
            }
            break;
        case SDL_FINGERDOWN:
            // Only a finger that lands while none is tracked becomes the pointer. If finger 5 is
            // down and finger 7 follows, 7 is ignored, even after 5 lifts, until it touches down
            // again.
            if (primaryFinger_ < 0) {
                primaryFinger_ = event.tfinger.fingerId;
                Input::pointerDown(touchToScreen(event.tfinger.x, event.tfinger.y));
            }
            break;
        case SDL_FINGERMOTION:
            if (event.tfinger.fingerId == primaryFinger_) {
                Input::pointerMove(touchToScreen(event.tfinger.x, event.tfinger.y));
            }
            break;
        case SDL_FINGERUP:
            if (event.tfinger.fingerId == primaryFinger_) {
                // Frees the slot so that the next finger to land can become the pointer.
                primaryFinger_ = -1;
                Input::pointerUp(touchToScreen(event.tfinger.x, event.tfinger.y));
            }
            break;
        default:
            break;
        }
    }
}

} // namespace engine
