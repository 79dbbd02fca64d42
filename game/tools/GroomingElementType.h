#pragma once

#include <cstdint>

/// The grooming tools and the kinds of grooming step; the value also indexes the stage icons.
enum class GroomingElementType : std::int32_t {
    Wash = 0,
    Dry = 1,
    Scissors = 2,
    Brush = 3,
};
