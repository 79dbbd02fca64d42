#pragma once

#include "engine/ui/Sprite.h"

#include <cstdint>
#include <string>

/// One grooming request: the pet it is for and the look the customer wants.
struct GroomRequestModel {
    /// Name of the request, reported when the grooming is finished.
    std::string groomName;
    /// The pet the request is for.
    std::int32_t petID = 0;
    /// Target look shown in the customer's speech bubble.
    engine::Sprite groomTargetSprite;
    /// Set when all grooming steps of the request are done.
    bool isCompleted = false;
};
