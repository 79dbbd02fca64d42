#pragma once

namespace content {

/// Registers the game's scenes: the bootstrap scene (index 0) and the main scene (index 1); with
/// `autoplay` the main scene also holds the player that plays the day by itself.
void registerGameScenes(bool autoplay = false);

} // namespace content
