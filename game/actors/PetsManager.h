#pragma once

#include "game/actors/PetModel.h"
#include "game/core/MonoSingleton.h"

#include <memory>
#include <optional>
#include <vector>

/// Creates the day's pets from their templates, hidden, and makes the requested one current.
class PetsManager : public MonoSingleton<PetsManager> {
public:
    /// The pet templates.
    std::vector<PetModel> petModels;
    /// The created pets, in template order.
    std::vector<std::shared_ptr<PetModel>> spawnedPetModels;
    /// The current pet, or null.
    std::shared_ptr<PetModel> currentPetModel;

    /// Makes the (last) pet with `petID` current and active and hides the others; null when none has it.
    std::shared_ptr<PetModel> SetCurrentPet(int petID);
    std::shared_ptr<PetModel> GetCurrentPetModel() const { return currentPetModel; }
    /// The steps of the pet with `petID` among the created pets (the templates before any is created);
    /// none when no pet has that id.
    std::optional<std::vector<GroomingElementType>> GetGroomingProcesses(int petID) const;

    void Init() override;
    /// Creates the pets (replaces the base creation step).
    void awake() override;

private:
    void InitPets();
};
