#pragma once

#include "game/levels/GroomRequestModel.h"

#include <cstdint>
#include <memory>
#include <vector>

/// The grooming requests of one pet: its request templates, or the requests of the day.
struct PetGroomRequests {
    /// The pet the requests are for.
    std::int32_t petID = 0;
    /// The requests, in the order they are served.
    std::vector<std::shared_ptr<GroomRequestModel>> groomRequestModels;
};
