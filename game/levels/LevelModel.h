#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

#include <cstdint>
#include <memory>
#include <vector>

class LevelController;

/// A level: in the template list, a level template; while a day runs, the copy of one with its pet order.
struct LevelModel {
    /// The level template, or its copy in the running level: the grooming area with its `LevelController`.
    engine::Ref<engine::GameObject> obj;
    /// Pet ids this level brings, in order; the running level shares the template's list.
    std::shared_ptr<std::vector<std::int32_t>> petsToUse = std::make_shared<std::vector<std::int32_t>>();
    /// The copy's level controller (running level only).
    engine::Ref<LevelController> levelController;
    /// Next position in `petsToUse`.
    std::int32_t petIndex = 0;

    /// Shuffles `petsToUse` in place.
    void ShufflePets();
    /// The pet at `petIndex` (wrapping to the start past the end), then advances `petIndex`; −1 when the
    /// level brings no pets.
    std::int32_t GetNextPet();
};
