#pragma once

#include <vector>

namespace engine {
class GameObject;
class Image;
class Slider;
class Text;
class Transform;
} // namespace engine

namespace content {

/// The screen-space parts of the main scene that other managers take over.
struct ShopInterface {
    /// Shows "DAY {0}" in the shop view.
    engine::Text& dayLabel;
    /// The grooming step's progress bar.
    engine::Slider& stepProgress;
    /// One stage icon per grooming step type.
    std::vector<engine::Image*> stageIcons;
    /// The money icon of the play view.
    engine::GameObject& cashIcon;
    /// The play view, for the tools' own controls.
    engine::Transform& playView;
};

/// Builds the event system, the canvas and the menu manager with its panels and buttons: the start button
/// opens the grooming area, the step-done button moves to the next step, the chair buttons turn the pet and
/// the next-day button reloads the main scene.
ShopInterface buildShopInterface();

} // namespace content
