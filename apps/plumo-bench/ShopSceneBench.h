#pragma once

#include <ostream>
#include <string>

/// The game's shop scene with the first day's furry pet washed on the grooming chair by the
/// autoplayer: real GL frames (headless, 540 × 960), simulation included, with the game's kernel thread
/// budget. Times every frame of the pet's whole first grooming step (the wash, before and after the washed
/// coat replaces the dirty one) and `frames` frames of the next. Prints the number of frames timed, the
/// median and the worst frame time, the fur vertex count and the median time of each stage of the frame, as
/// a table or as JSON. Returns the exit code. With `screenshot`, the last frame is saved there as a PNG.
/// `render` sets the samples per pixel, the share of the frame's size the 3D view is drawn at and the share
/// of the fur's strands drawn.
struct ShopRenderSettings {
    int samples = 1;
    float renderScale = 1.0f;
    float furDensity = 1.0f;
};

int runShopSceneBench(int frames, bool json, const std::string& screenshot, const ShopRenderSettings& render,
                      std::ostream& out);
