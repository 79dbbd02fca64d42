#pragma once

#include <memory>

namespace engine {
class Texture2D;
}

namespace content {

/// The shop's surfaces, drawn in code: warm wooden floor boards, striped wallpaper over a panelled dado,
/// and the soft round shadow laid under furniture and figures.
namespace RoomTextures {

/// Floor boards, staggered, with a soft darkening toward the room's middle where the furniture stands.
std::shared_ptr<engine::Texture2D> floorBoards();
/// Wallpaper with soft stripes above a wooden dado rail and panel (the lowest fifth of the texture).
std::shared_ptr<engine::Texture2D> wallpaper();
/// Black with an alpha that falls off smoothly from the middle: a contact shadow.
std::shared_ptr<engine::Texture2D> softShadow();

} // namespace RoomTextures

} // namespace content
