#pragma once

#include <filesystem>
#include <memory>
#include <string>

/// The groom editor: a window (or a headless frame loop) showing a model with its fur, where the pointer
/// paints with the current brush (or, previewing, adds unsaved preview strands), a right- or middle-button
/// drag and the arrow keys orbit, the wheel zooms, Dear ImGui panels choose the brush, layers and clump
/// levels, Ctrl+Z / Ctrl+Y undo and redo strokes, and Ctrl+S saves the fur and groom assets.
class GroomEditor {
public:
    struct Options {
        std::filesystem::path model;
        /// The fur asset to edit; when it does not exist, the model is furred anew and saved there.
        std::filesystem::path fur;
        bool headless = false;
        /// A JSON list of timed input events (pointer, orbit drag, wheel, preview, keys, brush choice,
        /// screenshots, save, quit) for running without a person.
        std::filesystem::path replay;
        /// Frames before quitting (0: until the window closes; headless default 600).
        int frames = 0;
    };

    /// Runs the editor; the process exit status.
    static int run(const Options& options);
};
