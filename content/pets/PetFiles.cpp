/*
 * Connects the generated pets to files. The writing side builds the geometry, encodes it as glTF
 * and, for a furry pet, has the fur authored from the model file just written. The loading side
 * reads both files from a fixed folder and keeps the results in per-process maps keyed by the
 * pet's name, so blueprints that share a name share files and cached objects.
 */
#include "content/pets/PetFiles.h"

#include "PlumoGroomingTool/runtime/FurAssetFormat.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "content/fur/PetGroom.h"
#include "content/pets/PetGeometry.h"
#include "content/pets/PetGltfWriter.h"
#include "engine/assets/GltfLoader.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/storage/AtomicFile.h"

#include <fmt/format.h>
#include <map>

namespace content {
namespace {

std::filesystem::path modelFile(const std::filesystem::path& folder, const PetBlueprint& blueprint) {
    return folder / (blueprint.name + ".glb");
}

std::filesystem::path furFile(const std::filesystem::path& folder, const PetBlueprint& blueprint) {
    return folder / (blueprint.name + ".fur");
}

} // namespace

std::filesystem::path PetFiles::directory() {
    return PLUMO_PET_FILES_DIR;
}

// Encodes to glTF bytes and decodes them again, so the fallback takes the same route as a model
// file, short of the disk.
engine::Result<engine::GltfModel> PetFiles::generatedModel(const PetBlueprint& blueprint) {
    const std::vector<std::uint8_t> bytes = PetGltfWriter::write(blueprint, PetGeometry::generate(blueprint));
    return engine::GltfLoader::decode(bytes, blueprint.name);
}

engine::Status PetFiles::write(const PetBlueprint& blueprint, const std::filesystem::path& folder) {
    std::error_code error;
    // The error_code overload doesn't throw, and a folder that already exists isn't an error. If
    // the folder can't be made, the write below is what reports it.
    std::filesystem::create_directories(folder, error);
    const std::vector<std::uint8_t> bytes = PetGltfWriter::write(blueprint, PetGeometry::generate(blueprint));
    if (engine::Status written = engine::AtomicFile::write(modelFile(folder, blueprint), bytes);
        !written.ok()) {
        return written;
    }
    if (!blueprint.furry) {
        return {};
    }
    // The fur is authored from the model's path, so the model has to be on disk first; a failed
    // model write has already returned.
    return PetGroom::author(blueprint, modelFile(folder, blueprint), furFile(folder, blueprint));
}

std::shared_ptr<const engine::GltfModel> PetFiles::model(const PetBlueprint& blueprint) {
    static std::map<std::string, std::shared_ptr<const engine::GltfModel>> loaded;
    if (const auto found = loaded.find(blueprint.name); found != loaded.end()) {
        return found->second;
    }
    const std::filesystem::path file = modelFile(directory(), blueprint);
    engine::Result<engine::GltfModel> model = engine::GltfLoader::load(file);
    if (!model.ok()) {
        engine::Log::warning(
            fmt::format("The pet model \"{}\" could not be loaded ({}); it is generated instead.",
                        file.string(), model.error()));
        model = generatedModel(blueprint);
        if (!model.ok()) {
            engine::Log::error(fmt::format("The pet model \"{}\" could not be generated: {}", blueprint.name,
                                           model.error()));
            // Nothing is stored for this name, so the next call tries again.
            return nullptr;
        }
    }
    // The fur renderers bake the body with 32-bit indices.
    for (const engine::GltfModel::MeshEntry& entry : model.value().meshes) {
        entry.mesh->setIndexFormat(engine::IndexFormat::UInt32);
    }
    // The map and the caller share ownership, so a loaded model stays alive after its last user
    // lets go.
    auto shared = std::make_shared<const engine::GltfModel>(std::move(model.value()));
    loaded.emplace(blueprint.name, shared);
    return shared;
}

std::shared_ptr<PlumoGroomingTool::FurContainer> PetFiles::fur(const PetBlueprint& blueprint) {
    if (!blueprint.furry) {
        return nullptr;
    }
    static std::map<std::string, std::shared_ptr<PlumoGroomingTool::FurContainer>> loaded;
    if (const auto found = loaded.find(blueprint.name); found != loaded.end()) {
        return found->second;
    }
    const std::filesystem::path file = furFile(directory(), blueprint);
    auto container = std::make_shared<PlumoGroomingTool::FurContainer>();
    if (const engine::Status status = PlumoGroomingTool::FurAssetFormat::load(file, *container);
        !status.ok()) {
        engine::Log::error(fmt::format("The pet fur \"{}\" could not be loaded ({}); the pet has no fur.",
                                       file.string(), status.error()));
        container.reset();
    }
    // A null is stored as well, so a fur file that can't be loaded is tried and logged once per
    // process, unlike a failed model.
    loaded.emplace(blueprint.name, container);
    return container;
}

} // namespace content
