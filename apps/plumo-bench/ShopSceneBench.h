#pragma once

#include <ostream>
#include <string>

/// The game's shop scene with the first day's pet, the furry dog, washed on the grooming chair by the
/// autoplayer: real GL frames (headless, 540 × 960), simulation included, with the game's kernel thread
/// budget. Times every frame of the pet's whole first grooming step (the wash, before and after the washed
/// coat replaces the dirty one) and `frames` frames of the next. Prints the number of frames timed, the
/// median and the worst frame time, the fur vertex count and the median time of each stage of the frame, as
/// a table or as JSON. Returns the exit code. With `screenshot`, the last frame is saved there as a PNG.
/// Frames have `samples` samples per pixel.
int runShopSceneBench(int frames, bool json, const std::string& screenshot, int samples, std::ostream& out);
