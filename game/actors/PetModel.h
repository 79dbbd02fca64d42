#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/tools/GroomingElementType.h"

#include <cstdint>
#include <string>
#include <vector>

class PetController;

/// One pet: a template of the scene, or a created pet with its controller.
struct PetModel {
    /// Display name.
    std::string petName;
    /// Id used by requests and levels.
    std::int32_t petID = 0;
    /// The pet template, or the created pet.
    engine::Ref<engine::GameObject> obj;
    /// The created pet's controller (created pets only).
    engine::Ref<PetController> petController;
    /// The pet's grooming steps in order.
    std::vector<GroomingElementType> groomingProcesses;
};
