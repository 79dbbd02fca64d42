#pragma once

#include "content/pets/PetBlueprint.h"
#include "engine/assets/GltfModel.h"
#include "engine/storage/Result.h"

#include <filesystem>
#include <memory>

namespace PlumoGroomingTool {
class FurContainer;
}

namespace content {

/// The pets' files: a glTF model (`NAME.glb`) per pet and a fur asset (`NAME.fur`) per furry pet, written
/// by the pet generator (`pet-generator`, run by the build) into the pet folder and loaded from there, so a
/// file from a modelling or grooming tool can take a generated one's place.
class PetFiles {
public:
    /// The folder the build writes the pet files to.
    static std::filesystem::path directory();

    /// Writes the files of `blueprint` into `folder` (made when missing); the fur asset and its groom asset
    /// are authored by `PetGroom` in an application of its own.
    static engine::Status write(const PetBlueprint& blueprint, const std::filesystem::path& folder);

    /// The pet's model from its file in `directory()`, loaded once per process. A file that is missing or
    /// cannot be used is reported and the model is generated instead, so the game always has its pets.
    static std::shared_ptr<const engine::GltfModel> model(const PetBlueprint& blueprint);
    /// The pet's fur asset from its file, loaded once per process. Null for a pet without fur, and (with a
    /// report) when the file is missing or cannot be used: the pet is then shown without fur.
    static std::shared_ptr<PlumoGroomingTool::FurContainer> fur(const PetBlueprint& blueprint);

    /// The model generated in memory, as the generator writes it.
    static engine::Result<engine::GltfModel> generatedModel(const PetBlueprint& blueprint);
};

} // namespace content
