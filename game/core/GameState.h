#pragma once

#include <cstdint>

/// The state of a day's game, owned by `GameManager`.
enum class GameState : std::int32_t {
    NotStarted = 0,
    Started = 1,
    GameOver = 2,
    GameFinished = 3,
};
