#pragma once

#include <cstdint>

/// The grooming tools and the kinds of grooming step; the value also indexes the stage icons.
enum class GroomingElementType : std::int32_t {
    Wash = 0,
    Dry = 1,
    Scissors = 2,
    Brush = 3,
};

/// The type's name as logs and captured frames spell it ("Wash", "Dry", "Scissors", "Brush").
inline const char* groomingElementName(GroomingElementType type) {
    switch (type) {
    case GroomingElementType::Wash:
        return "Wash";
    case GroomingElementType::Dry:
        return "Dry";
    case GroomingElementType::Scissors:
        return "Scissors";
    case GroomingElementType::Brush:
        return "Brush";
    }
    return "";
}
