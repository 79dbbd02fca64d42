/*
 * Decides whether kernels run on the GL device or the CPU, and remembers the decision for the
 * current GL context. active() resolves again when the context differs or the choice was changed;
 * resolve() takes the request from choose(), then the environment variable, then auto, and weighs
 * it against what the context offers. The resulting gl pointer is the answer, with null meaning
 * the CPU. All of this state lives in one shared Selection.
 */
#include "engine/gpu/ComputeDevices.h"

#include "engine/core/Log.h"
#include "engine/gpu/GlComputeDevice.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <epoxy/gl.h>
#include <memory>
#include <utility>

namespace engine {
namespace {

constexpr std::string_view variable = "PLUMO_COMPUTE";

// resolvedChoice is what was asked for, while gl tells what was obtained: Gl with a null gl means
// the request was not met.
struct Selection {
    std::optional<ComputeDeviceChoice> chosen; // by `choose`
    bool resolved = false;
    const void* context = nullptr; // the context the resolution is for
    ComputeDeviceChoice resolvedChoice = ComputeDeviceChoice::Auto;
    std::unique_ptr<GlComputeDevice> gl;
    std::string reason;
};

Selection& selection() {
    static Selection instance;
    return instance;
}

/// The choice the environment variable makes; none when it is unset.
std::optional<ComputeDeviceChoice> fromEnvironment() {
    const char* value = std::getenv(variable.data());
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    if (auto choice = ComputeDevices::parse(value)) {
        return choice;
    }
    static bool reported = false;
    if (!std::exchange(reported, true)) {
        Log::error(
            fmt::format("{}=\"{}\" is not auto, cpu or gl; the compute device is chosen automatically.",
                        variable, value));
    }
    // Auto rather than none: the variable was set, so resolve() treats this as a request and logs
    // the device it gives.
    return ComputeDeviceChoice::Auto;
}

/// True for Mesa's and other software rasterisers.
bool isSoftware(std::string_view renderer) {
    constexpr std::array names{"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SwiftShader"};
    // Substring match, because the renderer string can carry details after the name.
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return renderer.find(name) != std::string_view::npos; });
}

/// Picks the device for the current context and says why.
void resolve(Selection& s, const void* context) {
    s.gl.reset();
    s.context = context;
    s.resolved = true;
    const std::optional<ComputeDeviceChoice> asked = s.chosen ? s.chosen : fromEnvironment();
    s.resolvedChoice = asked.value_or(ComputeDeviceChoice::Auto);
    const std::string_view by = s.chosen ? "--compute" : variable;
    if (s.resolvedChoice == ComputeDeviceChoice::Cpu) {
        s.reason = fmt::format("{} asks for cpu", by);
    } else if (context == nullptr) {
        s.reason = "no OpenGL context is current";
    } else {
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        // epoxy_gl_version() packs the version as major * 10 + minor: 46 prints as 4.6, and the 43
        // below is 4.3.
        const std::string gl = fmt::format("OpenGL {}.{} on \"{}\"", epoxy_gl_version() / 10,
                                           epoxy_gl_version() % 10, renderer != nullptr ? renderer : "?");
        // Software renderers are turned down only under auto; an explicit gl request goes on to
        // create the device.
        if (epoxy_gl_version() < 43) {
            s.reason = fmt::format("{} has no compute shaders (4.3 needed)", gl);
        } else if (s.resolvedChoice == ComputeDeviceChoice::Auto && isSoftware(renderer ? renderer : "")) {
            s.reason = fmt::format("auto: {} is a software renderer", gl);
        } else {
            s.gl = GlComputeDevice::create();
            s.reason = s.resolvedChoice == ComputeDeviceChoice::Gl ? fmt::format("{} asks for gl; {}", by, gl)
                                                                   : fmt::format("auto: {}", gl);
        }
    }
    if (!asked || (context == nullptr && s.resolvedChoice != ComputeDeviceChoice::Cpu)) {
        return; // the default choice, and work before any context (the CPU device's alone), are not logged
    }
    const std::string text = fmt::format("Compute device: {} ({}).", s.gl ? "gl" : "cpu", s.reason);
    // Warns only when gl was asked for on a live context and no device came of it; other outcomes
    // are informational.
    if (s.resolvedChoice == ComputeDeviceChoice::Gl && !s.gl && context != nullptr) {
        Log::warning(text);
    } else {
        Log::info(text);
    }
}

} // namespace

std::optional<ComputeDeviceChoice> ComputeDevices::parse(std::string_view text) {
    for (auto choice : {ComputeDeviceChoice::Auto, ComputeDeviceChoice::Cpu, ComputeDeviceChoice::Gl}) {
        // Matches against name(), so both directions share one spelling; case matters, and "CPU"
        // gives none.
        if (text == name(choice)) {
            return choice;
        }
    }
    return std::nullopt;
}

std::string_view ComputeDevices::name(ComputeDeviceChoice choice) {
    switch (choice) {
    case ComputeDeviceChoice::Cpu:
        return "cpu";
    case ComputeDeviceChoice::Gl:
        return "gl";
    case ComputeDeviceChoice::Auto:
        break;
    }
    return "auto";
}

void ComputeDevices::choose(ComputeDeviceChoice choice) {
    Selection& s = selection();
    s.chosen = choice;
    s.resolved = false;
}

void ComputeDevices::clearChoice() {
    Selection& s = selection();
    s.chosen.reset();
    s.resolved = false;
}

ComputeDeviceChoice ComputeDevices::choice() {
    const Selection& s = selection();
    // value_or() evaluates its argument first, so the variable is read, and a bad value reported,
    // even when chosen is set.
    return s.chosen.value_or(fromEnvironment().value_or(ComputeDeviceChoice::Auto));
}

GpuDevice* ComputeDevices::active() {
    Selection& s = selection();
    const void* context = GlComputeDevice::currentContext();
    // Switching back and forth between contexts resolves each time, as only the latest one is
    // remembered.
    if (!s.resolved || s.context != context) {
        resolve(s, context);
    }
    return s.gl.get();
}

std::string_view ComputeDevices::activeName() {
    return active() != nullptr ? "gl" : "cpu";
}

void ComputeDevices::contextDestroyed() {
    Selection& s = selection();
    s.gl.reset();
    // A new context may reuse the old address, which the pointer comparison in active() alone
    // would take for the same one.
    s.resolved = false;
}

std::string ComputeDevices::reason() {
    // Called for its effect: it brings reason up to date with the current context.
    active();
    return selection().reason;
}

} // namespace engine
