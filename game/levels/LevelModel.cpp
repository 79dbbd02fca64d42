/*
 * Hands out pet ids in list order; the list is shared, so a shuffle reorders the level template's
 * too.
 */
#include "game/levels/LevelModel.h"

#include "game/levels/ListExtensions.h"

void LevelModel::ShufflePets() {
    ListExtensions::Shuffle(*petsToUse);
}

std::int32_t LevelModel::GetNextPet() {
    if (petsToUse->empty()) {
        return -1;
    }
    if (petIndex < 0 || petIndex >= static_cast<std::int32_t>(petsToUse->size())) {
        petIndex = 0;
    }
    return (*petsToUse)[petIndex++];
}
