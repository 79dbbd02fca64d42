#pragma once

#include <cstdint>

/// The top-level panels of the user interface.
enum class PanelType : std::int32_t {
    Menu = 0,
    GamePlay = 1,
    GameOver = 2,
    GameFinished = 3,
    Shop = 4,
};
