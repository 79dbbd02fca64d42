#pragma once

// Command-line handling every app shares: the same --version, --help and usage errors.
#include "PlumoGroomingTool/Version.h"
#include "engine/gpu/ComputeDevices.h"

#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <string>

namespace plumo::apps {

/// Exit status of a command line that cannot be used.
inline constexpr int kUsageError = 2;

/// Adds `--version`, which prints "APP VERSION" and exits 0.
inline void addVersionFlag(CLI::App& cli, const std::string& app) {
    cli.set_version_flag("--version", app + " " + PLUMO_VERSION, "Print the version and quit");
}

/// Adds `--compute cpu|gl|auto` (default auto), which chooses the device the fur kernels run on; the log
/// says at the first dispatch which device runs and why.
inline void addComputeOption(CLI::App& cli) {
    cli.add_option_function<std::string>(
           "--compute",
           [](const std::string& name) {
               engine::ComputeDevices::choose(*engine::ComputeDevices::parse(name));
           },
           "Device for the fur kernels: cpu, gl (OpenGL 4.3 compute) or auto (gl on a hardware renderer)")
        ->check(CLI::IsMember({"auto", "cpu", "gl"}))
        ->default_val("auto")
        ->run_callback_for_default();
}

/// Parses the command line. Nothing when the app goes on; else the exit status: 0 after --help or
/// --version, `kUsageError` after printing the error and the usage.
inline std::optional<int> parseCommandLine(CLI::App& cli, int argc, char** argv) {
    try {
        cli.parse(argc, argv);
    } catch (const CLI::Success& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "error: " << e.what() << "\n\n" << cli.help();
        return kUsageError;
    }
    return std::nullopt;
}

} // namespace plumo::apps
