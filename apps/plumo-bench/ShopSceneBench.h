#pragma once

#include <ostream>
#include <string>

/// The game's shop scene with the first day's pet, the furry dog, washed on the grooming chair by the
/// autoplayer: real GL frames (headless, 540 × 960), simulation included. Prints the median frame time, the
/// fur vertex count and the median time of each stage of the frame, as a table or as JSON. Returns the exit
/// code. With `screenshot`, the last frame is saved there as a PNG. Frames have `samples` samples per pixel.
int runShopSceneBench(int frames, bool json, const std::string& screenshot, int samples, std::ostream& out);
