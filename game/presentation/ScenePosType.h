#pragma once

#include <cstdint>

/// The camera's fixed scene positions: the shop view and one view per grooming step.
enum class ScenePosType : std::int32_t {
    Default = 0,
    Grooming = 1,
    Washing = 2,
    Drying = 3,
    Painting = 4,
};
