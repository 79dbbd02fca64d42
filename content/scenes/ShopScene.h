#pragma once

namespace content {

/// Builds the main scene: the camera with its scene positions, the light, the room, the game's managers,
/// the interface, the effects, the pets, the shop with its levels and customers, and the grooming tools.
void buildShopScene();

} // namespace content
