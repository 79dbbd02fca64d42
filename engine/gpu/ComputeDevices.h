#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

class GpuDevice;

/// Which device runs the compute kernels.
enum class ComputeDeviceChoice {
    Auto, ///< the GL device on an OpenGL 4.3+ context of a hardware renderer, else the CPU device
    Cpu,  ///< the CPU device: every kernel's C++ class on the compute threads
    Gl,   ///< the GL device wherever the context has OpenGL 4.3 (else the CPU device, with a warning)
};

/// The choice of compute device for the process: `--compute cpu|gl|auto` on the apps, else the
/// environment variable `PLUMO_COMPUTE` (same values), else auto. The choice is resolved against the GL
/// context current at a dispatch, once per context; a choice made by option or variable is logged with
/// the device it gives and why (once a context is current: before, only the CPU device exists). Main
/// thread only.
class ComputeDevices {
public:
    /// The choice named `text` ("auto", "cpu" or "gl"); none for anything else.
    static std::optional<ComputeDeviceChoice> parse(std::string_view text);
    /// The name of a choice ("auto", "cpu" or "gl").
    static std::string_view name(ComputeDeviceChoice choice);
    /// Sets the choice (overriding the environment variable); takes effect at the next dispatch.
    static void choose(ComputeDeviceChoice choice);
    /// Forgets the choice `choose` made: the environment variable or auto applies again.
    static void clearChoice();
    /// The choice in force: the last `choose`, else the environment variable's, else auto. A variable with
    /// another value logs an error once and counts as auto.
    static ComputeDeviceChoice choice();
    /// The device that runs kernels with a source for it in the current GL context; null for the CPU device.
    static GpuDevice* active();
    /// "gl" or "cpu": the device `active` gives now.
    static std::string_view activeName();
    /// Why the current context gives that device (a sentence for the log).
    static std::string reason();
    /// Drops the device of the current context, which is about to be destroyed (its buffers' device copies
    /// are lost; host bytes stay as they were last brought up to date). Surfaces call it.
    static void contextDestroyed();
};

} // namespace engine
