#pragma once

#include "content/autoplay/PlayOptions.h"

namespace content {

/// Registers the game's scenes: the bootstrap scene (index 0) and the main scene (index 1). The main
/// scene also holds, as `options` ask, the player that plays by itself and the frame recorder.
void registerGameScenes(const PlayOptions& options = {});

} // namespace content
