/*
 * Clones each pet template into a hidden child object with its own record, then shows one clone at
 * a time by id. Creation runs in `awake`; `SetCurrentPet` works only on the clones, while step
 * lookups fall back to the templates as long as no clone exists.
 */
#include "game/actors/PetsManager.h"

#include "game/actors/PetController.h"

void PetsManager::Init() {
    persistOnSceneLoad = false;
    MonoSingleton::Init();
}

void PetsManager::awake() {
    InitPets();
}

void PetsManager::InitPets() {
    spawnedPetModels.clear();
    for (const PetModel& pet : petModels) {
        if (!pet.obj) {
            engine::Log::error(
                fmt::format("The template of pet {} is missing; the pet is left out.", pet.petID));
            continue;
        }
        engine::GameObject& copy = engine::GameObject::instantiate(*pet.obj, &transform());
        // The record is copied for its id and steps, then pointed at the clone, leaving the
        // template untouched.
        auto spawned = std::make_shared<PetModel>(pet);
        spawned->obj = copy;
        spawned->petController = copy.getComponent<PetController>();
        spawnedPetModels.push_back(std::move(spawned));
        copy.setActive(false);
    }
}

// An unknown id hides all the pets and leaves none current.
std::shared_ptr<PetModel> PetsManager::SetCurrentPet(int petID) {
    currentPetModel.reset();
    for (const auto& pet : spawnedPetModels) {
        if (pet->petID == petID) {
            currentPetModel = pet;
        } else if (pet->obj) {
            pet->obj->setActive(false);
        }
    }
    if (currentPetModel && currentPetModel->obj) {
        currentPetModel->obj->setActive(true);
    }
    return currentPetModel;
}

std::optional<std::vector<GroomingElementType>> PetsManager::GetGroomingProcesses(int petID) const {
    // Once a clone exists the templates are not consulted, so a pet that `InitPets` left out
    // yields nothing.
    if (!spawnedPetModels.empty()) {
        for (const auto& pet : spawnedPetModels) {
            if (pet->petID == petID) {
                return pet->groomingProcesses;
            }
        }
        return std::nullopt;
    }
    for (const PetModel& pet : petModels) {
        if (pet.petID == petID) {
            return pet.groomingProcesses;
        }
    }
    return std::nullopt;
}
