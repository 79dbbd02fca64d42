#pragma once

#include <ostream>

/// The game's shop scene with the first day's pet, the furry dog, washed on the grooming chair by the
/// autoplayer: real GL frames (headless, 540 × 960), simulation included. Prints the median frame time, the
/// fur vertex count and the median time of each stage of the frame, as a table or as JSON. Returns the exit
/// code.
int runShopSceneBench(int frames, bool json, std::ostream& out);
