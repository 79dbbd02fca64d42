#pragma once

// Command-line handling every app shares: the same --version, --help and usage errors, option values
// checked before they are used, output paths checked before anything is written, and messages in one form.
#include "PlumoGroomingTool/Version.h"
#include "engine/core/Log.h"
#include "engine/gpu/ComputeDevices.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fmt/format.h>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace plumo::apps {

/// Exit status of a command line that cannot be used.
inline constexpr int kUsageError = 2;

/// Adds `--version`, which prints "APP VERSION" and exits 0.
inline void addVersionFlag(CLI::App& cli, const std::string& app) {
    cli.set_version_flag("--version", app + " " + PLUMO_VERSION, "Print the version and quit");
}

/// `message` without the library's own "Plumo error: " opening (the tools open every error with "error: ").
inline std::string_view withoutLibraryPrefix(std::string_view message) {
    constexpr std::string_view kPrefix = "Plumo error: ";
    return message.starts_with(kPrefix) ? message.substr(kPrefix.size()) : message;
}

/// Prints "error: MESSAGE" on stderr, on one line: a parser's exception tag ("[json.exception.…] ") left
/// out and line breaks joined with "; ".
inline void printError(std::string_view message) {
    std::string line(withoutLibraryPrefix(message));
    for (std::size_t tag = line.find("[json.exception."); tag != std::string::npos;
         tag = line.find("[json.exception.", tag)) {
        const std::size_t close = line.find("] ", tag);
        line.erase(tag, close == std::string::npos ? std::string::npos : close + 2 - tag);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) {
        line.pop_back();
    }
    for (std::size_t cut = line.find('\n'); cut != std::string::npos; cut = line.find('\n', cut)) {
        line.replace(cut, 1, "; ");
    }
    std::cerr << "error: " << line << "\n";
}

/// While it lives, the library's log reaches stderr in the tools' form: errors and warnings without the
/// library's own prefix, and a line of advice after notes that name settings these tools do not have.
class ToolLog {
public:
    ToolLog() {
        engine::Log::setStderrEnabled(false);
        sink_ = engine::Log::addSink([](const engine::LogEntry& entry) {
            const std::string_view text = withoutLibraryPrefix(entry.text);
            const char* prefix = entry.level == engine::LogLevel::Error     ? "error: "
                                 : entry.level == engine::LogLevel::Warning ? "warning: "
                                                                            : "";
            std::cerr << prefix << text << "\n";
            for (const auto& [opening, advice] : kAdvice) {
                if (text.starts_with(opening)) {
                    std::cerr << "  (" << advice << ")\n";
                }
            }
        });
    }
    ~ToolLog() {
        engine::Log::removeSink(sink_);
        engine::Log::setStderrEnabled(true);
    }
    ToolLog(const ToolLog&) = delete;
    ToolLog& operator=(const ToolLog&) = delete;

private:
    /// Library notes that name settings or objects of an editor these tools do not have, and what a user of
    /// the tools can do instead.
    static constexpr std::pair<std::string_view, std::string_view> kAdvice[] = {
        {"Plumo automatically changed the Mesh index format to 32",
         "nothing to do here: the fur is made all the same; exporting the model with 32-bit indices silences "
         "this note"},
        {"Please assign all collider slots", "the tools draw fur without colliders: nothing to do here"},
        {"The Alembic object dit not contain any curves", "the curve file holds no strands"},
    };

    int sink_ = 0;
};

/// A check for number options: the value must be a finite number in [`low`, `high`] (so "nan", "inf" and
/// values beyond a float's range are refused as well).
inline CLI::Validator finiteRange(double low, double high) {
    return CLI::Validator(
        [low, high](std::string& text) -> std::string {
            double value = 0.0;
            const char* end = text.data() + text.size();
            const auto [last, error] = std::from_chars(text.data(), end, value);
            if (error != std::errc() || last != end || !std::isfinite(value)) {
                return fmt::format("{} is not a finite number", text);
            }
            if (value < low || value > high) {
                return fmt::format("{} is not in [{}, {}]", text, low, high);
            }
            return {};
        },
        fmt::format("NUMBER in [{}, {}]", low, high));
}

/// Why the tools cannot write `path`, or nothing when they can: its folder must exist, and the path must
/// not be a symbolic link or anything but a regular file (a device, a folder, a pipe).
inline std::optional<std::string> outputFault(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    if (!std::filesystem::is_directory(folder, error)) {
        return fmt::format("cannot write {}: the folder {} does not exist", path.string(), folder.string());
    }
    const auto status = std::filesystem::symlink_status(path, error);
    if (std::filesystem::is_symlink(status)) {
        return fmt::format("cannot write {}: it is a symbolic link (name the file it points to)",
                           path.string());
    }
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return fmt::format("cannot write {}: it is not a regular file", path.string());
    }
    return std::nullopt;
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

/// The share of the frame's size at which a headless run draws its 3D view unless `--render-scale` says
/// otherwise: software GL holds the shop's frame budget there. A window draws it at full size.
inline constexpr float kHeadlessRenderScale = 0.6f;

/// Adds `--render-scale S` (0.25..1): the 3D view is drawn at S of the frame's width and height and scaled
/// up under the UI. Left unset, `scale` keeps 0, for `renderScaleFor` to choose.
inline void addRenderScaleOption(CLI::App& cli, float& scale) {
    cli.add_option("--render-scale", scale,
                   fmt::format("Share of the frame's size the 3D view is drawn at, scaled up under the UI "
                               "(default {} headless, 1 in a window)",
                               kHeadlessRenderScale))
        ->check(CLI::Validator(
            [](std::string& text) {
                // std::stof reads "nan", which no range comparison refuses.
                float value = 0.0f;
                return CLI::detail::lexical_cast(text, value) && value >= 0.25f && value <= 1.0f
                           ? ""
                           : "is not a share in [0.25, 1]";
            },
            "SHARE"));
}

/// The render scale to use: the one given, else `kHeadlessRenderScale` headless and 1 in a window.
inline float renderScaleFor(float given, bool headless) {
    return given > 0.0f ? given : (headless ? kHeadlessRenderScale : 1.0f);
}

/// The share of the fur's strands a headless run draws unless `--fur-density` says otherwise (with cards
/// widened to keep the coat's coverage): software GL draws the fur per triangle. A window draws every strand.
inline constexpr float kHeadlessFurDensity = 0.5f;

/// Adds `--fur-density D` (0 < D <= 1): the share of the fur's strands drawn, their cards widened to keep the
/// coverage. Left unset, `density` keeps 0, for `furDensityFor` to choose.
inline void addFurDensityOption(CLI::App& cli, float& density) {
    cli.add_option(
           "--fur-density", density,
           fmt::format("Share of the fur's strands drawn, with wider cards (default {} headless, 1 in "
                       "a window)",
                       kHeadlessFurDensity))
        ->check(CLI::Validator(
            [](std::string& text) {
                float value = 0.0f;
                return CLI::detail::lexical_cast(text, value) && value > 0.0f && value <= 1.0f
                           ? ""
                           : "is not a share in (0, 1]";
            },
            "SHARE"));
}

/// The fur density to use: the one given, else `kHeadlessFurDensity` headless and 1 in a window.
inline float furDensityFor(float given, bool headless) {
    return given > 0.0f ? given : (headless ? kHeadlessFurDensity : 1.0f);
}

/// Parses the command line. Nothing when the app goes on; else the exit status: 0 after --help or
/// --version, `kUsageError` after printing the error and the usage.
inline std::optional<int> parseCommandLine(CLI::App& cli, int argc, char** argv) {
    // A first word that is neither an option nor a subcommand is named as such.
    if (argc > 1 && !cli.get_subcommands({}).empty() && argv[1][0] != '-') {
        std::string names;
        bool known = false;
        for (const CLI::App* command : cli.get_subcommands({})) {
            known = known || command->check_name(argv[1]);
            names += (names.empty() ? "" : ", ") + command->get_name();
        }
        if (!known) {
            std::cerr << "error: unknown subcommand \"" << argv[1] << "\" (the subcommands are " << names
                      << ")\n\n"
                      << cli.help();
            return kUsageError;
        }
    }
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
