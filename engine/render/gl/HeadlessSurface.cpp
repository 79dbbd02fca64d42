/*
 * Creates an OpenGL 3.3 core context on Mesa's surfaceless EGL platform, with no window and no EGL
 * surface. `open` goes from extension check to display to context, and returns an object only once
 * the context is current. Each failure fills `error` and returns null, and the destructor releases
 * the context but not the display.
 */
#include "engine/render/gl/HeadlessSurface.h"

#include "engine/gpu/ComputeDevices.h"

#include <epoxy/egl.h>
#include <fmt/format.h>

namespace engine {
namespace {

// Compares whole space-separated words, since a plain substring search would also accept a longer
// name that contains this one. For "AB C" it tests "AB" from 0 to 2, then "C" from 3 to 4, and
// `start` becomes 5, which ends the loop. A null list counts as having no extensions.
bool hasExtension(const char* list, std::string_view name) {
    if (list == nullptr) {
        return false;
    }
    std::string_view all(list);
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = std::min(all.find(' ', start), all.size());
        if (all.substr(start, end - start) == name) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

std::unique_ptr<HeadlessSurface> HeadlessSurface::open(glm::ivec2 size, std::string& error) {
    if (size.x < 1 || size.y < 1) {
        error = fmt::format("The headless frame size {}x{} is not valid.", size.x, size.y);
        return nullptr;
    }
    // Without a display the query returns the client extensions, or null where EGL cannot answer,
    // which `hasExtension` takes as absent.
    if (!hasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
        error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless): install Mesa's EGL driver.";
        return nullptr;
    }
    // The client extension entry point: libepoxy resolves the EGL 1.5 core one only once a display exists.
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        error = fmt::format("Could not open the surfaceless EGL display (EGL error 0x{:x}).", eglGetError());
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    EGLContext context = EGL_NO_CONTEXT;
    if (eglBindAPI(EGL_OPENGL_API)) {
        // No config is given because the context is never paired with an EGL surface; drawing goes
        // to framebuffer objects.
        context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    }
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error = fmt::format("Could not create an OpenGL 3.3 core context on the surfaceless EGL display "
                            "(EGL error 0x{:x}).",
                            eglGetError());
        // The context may exist and yet fail to become current, so it is destroyed here. The
        // message is built first because another EGL call would replace the error code.
        if (context != EGL_NO_CONTEXT) {
            eglDestroyContext(display, context);
        }
        return nullptr;
    }
    // The constructor is private, so `std::make_unique` could not call it.
    std::unique_ptr<HeadlessSurface> surface(new HeadlessSurface());
    surface->display_ = display;
    surface->context_ = context;
    surface->size_ = size;
    return surface;
}

HeadlessSurface::~HeadlessSurface() {
    // The display stays initialised: it is one per process, and terminating it would unload the driver
    // only to load it again for the next surface.
    ComputeDevices::contextDestroyed();
    // A context that is still current is only marked for destruction, so it is released first.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
}

} // namespace engine
