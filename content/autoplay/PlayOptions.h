#pragma once

#include <filesystem>

namespace content {

/// How the game is played when it starts: by a person, or by itself for a number of days, and whether
/// the frames a reviewer would flip through are saved.
struct PlayOptions {
    /// Play by itself through pointer input.
    bool autoplay = false;
    /// Days the autoplayer plays in one process (through the next-day button) before it quits.
    int days = 1;
    /// When not empty: a PNG is saved here at each step's start and end and at every change of menu.
    std::filesystem::path captureDir;
};

} // namespace content
