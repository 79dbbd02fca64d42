#pragma once

#include <array>
#include <cstdint>

namespace PlumoGroomingTool {

/// The brush kinds of groom painting.
enum class PaintType : std::int32_t {
    DIRECTION_ROOT = 0,        ///< Combs the root direction along the stroke.
    HEIGHT = 1,                ///< Moves the length toward the brush intensity.
    RAISE = 2,                 ///< Moves how far strands stand up toward the brush intensity.
    MASK = 3,                  ///< Erases strands (or restores them when `maskErase` is off).
    ADD_FUR = 4,               ///< Restores erased strands.
    DELETE_FUR = 5,            ///< Erases strands at once.
    WIND_MAX_DISTANCE = 6,     ///< Moves the wind contribution toward the brush intensity.
    CLUMPING_MASK = 7,         ///< Moves the clump strength toward the clump mask intensity.
    DIRECTION_BEND = 8,        ///< Bends strands along the stroke.
    DIRECTION_ORIENTATION = 9, ///< Turns the cards about their strands along the stroke.
    TWIST = 10,                ///< Twists the cards by the twist amount.
    RESET = 11,                ///< Moves length, width, orientation and bend back toward the untouched groom.
    ATTRACT = 12,              ///< Combs the root direction toward where the stroke began.
    SMOOTH = 13,               ///< Moves groom values toward their average under the brush.
    WIDTH = 14,                ///< Moves the width toward the brush intensity.
    COLOR_OVERRIDE = 15,       ///< Paints the override colour.
};

/// The number of brush kinds.
inline constexpr int PAINT_TYPE_COUNT = 16;

/// The brush kinds' names, by value, as stroke scripts and tools spell them.
inline constexpr std::array<const char*, PAINT_TYPE_COUNT> PAINT_TYPE_NAMES = {"DIRECTION_ROOT",
                                                                               "HEIGHT",
                                                                               "RAISE",
                                                                               "MASK",
                                                                               "ADD_FUR",
                                                                               "DELETE_FUR",
                                                                               "WIND_MAX_DISTANCE",
                                                                               "CLUMPING_MASK",
                                                                               "DIRECTION_BEND",
                                                                               "DIRECTION_ORIENTATION",
                                                                               "TWIST",
                                                                               "RESET",
                                                                               "ATTRACT",
                                                                               "SMOOTH",
                                                                               "WIDTH",
                                                                               "COLOR_OVERRIDE"};

} // namespace PlumoGroomingTool
