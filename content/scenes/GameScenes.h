#pragma once

namespace content {

/// Registers the game's scenes: the bootstrap scene (index 0) and the main scene (index 1).
void registerGameScenes();

} // namespace content
