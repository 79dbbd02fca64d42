#include "content/templates/PetTemplates.h"

#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "PlumoGroomingTool/runtime/WindTexture.h"
#include "content/fur/PetFur.h"
#include "content/pets/PetFiles.h"
#include "content/pets/PetGeometry.h"
#include "content/templates/Props.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/anim/Animator.h"
#include "engine/paint/PaintCanvas.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "game/actors/PetController.h"
#include "game/actors/PetsManager.h"
#include "game/core/TextResources.h"
#include "game/tools/ShaveController.h"

#include <fmt/format.h>

namespace content {
namespace {

using engine::GameObject;

/// Side of the paint canvas.
constexpr int kPaintSize = 512;

/// One pet of the shop: its model and fur, and its grooming steps.
struct PetEntry {
    PetBlueprint blueprint;
    const char* petName;
    std::vector<GroomingElementType> steps;
};

/// The unshaved mask: white everywhere (every strand at full length). Shared by every shaving fur.
std::shared_ptr<engine::Texture2D> unshavedMask() {
    static const std::shared_ptr<engine::Texture2D> mask = [] {
        auto texture = std::make_shared<engine::Texture2D>(kShaveMaskSize, kShaveMaskSize);
        texture->wrapMode = engine::TextureWrapMode::Clamp;
        std::fill(texture->data().begin(), texture->data().end(), std::byte{255});
        texture->apply();
        return texture;
    }();
    return mask;
}

/// The shake and wiggle reactions of the whole model, on `model`'s animator (the one the pet's controller
/// fires), and the breathing and tail wagging of the file's "Idle" animation, looping on `instance`.
void animate(GameObject& model, GameObject& instance) {
    auto& reactions = model.addComponent<engine::Animator>();
    reactions.bind("Shake", {engine::Motion::Shape::Shake, engine::Motion::Start::OnTrigger, 0.8f, 10.0f});
    reactions.bind("WiggleIdle",
                   {engine::Motion::Shape::Wiggle, engine::Motion::Start::WhileBool, 0.7f, 9.0f});
    reactions.bind("WiggleIdle",
                   {engine::Motion::Shape::Wiggle, engine::Motion::Start::OnTrigger, 1.0f, 12.0f});
    if (auto* idle = instance.getComponent<engine::AnimationPlayer>()) {
        idle->loop = true;
        idle->play("Idle");
    }
}

/// One of the pet's models: an object holding the reactions' animator, with an instance of the pet's glTF
/// model whose body the tools find on the pet layer.
struct Model {
    GameObject* root = nullptr;
    GameObject* body = nullptr;
    engine::SkinnedMeshRenderer* skin = nullptr;
};

Model addModel(GameObject& pet, const char* name, const engine::GltfModel& gltf) {
    Model model;
    model.root = &GameObject::create(name, &pet.transform());
    GameObject& instance = gltf.instantiate(&model.root->transform());
    model.skin = instance.getComponentInChildren<engine::SkinnedMeshRenderer>(true);
    if (model.skin != nullptr) {
        model.skin->updateWhenOffscreen = true;
        model.body = &model.skin->gameObject();
        model.body->setLayer(TextResources::LAYER_PET);
        model.body->addComponent<engine::MeshCollider>().setSharedMesh(model.skin->sharedMesh());
    }
    animate(*model.root, instance);
    return model;
}

void buildPet(GameObject& root, const PetBlueprint& blueprint) {
    auto& pet = root.addComponent<PetController>();
    pet.stinkyFXPosOffset = {0.0f, 1.2f, 0.0f};
    pet.waterSplashingPoints = {marker(root, "Splash left", {-0.35f, 0.6f, 0.0f}),
                                marker(root, "Splash right", {0.35f, 0.6f, 0.0f})};
    const std::shared_ptr<const engine::GltfModel> gltf = PetFiles::model(blueprint);
    if (!gltf) {
        return;
    }
    // Texture 0 is the dirty coat (the material's), texture 1 the washed one.
    pet.dirtyTexture = gltf->textures.empty() ? nullptr : gltf->textures[0];
    pet.washedTexture = gltf->textures.size() > 1 ? gltf->textures[1] : pet.dirtyTexture;

    const Model washing = addModel(root, "Washing", *gltf);
    pet.washingModel = *washing.root;
    const Model painting = addModel(root, "Painting", *gltf);
    pet.paintingModel = *painting.root;
    if (painting.skin != nullptr) {
        painting.skin->material()->setTexture("_MainTex", pet.washedTexture);
        auto& canvas = painting.body->addComponent<engine::PaintCanvas>();
        canvas.textureSize = {kPaintSize, kPaintSize};
        pet.paintCanvas = canvas;
    }
    const std::shared_ptr<PlumoGroomingTool::FurContainer> fur = PetFiles::fur(blueprint);
    if (!fur || washing.body == nullptr || painting.body == nullptr) {
        if (washing.skin != nullptr) {
            pet.skinnedMeshRenderer = *washing.skin;
        }
        return;
    }
    pet.dryingFurRenderer = PetFur::addRenderer(*washing.body, fur, pet.dirtyTexture);
    // The painted coat colours the fur of the painting model.
    PetFur::addRenderer(*painting.body, fur, pet.paintCanvas->paintedTexture());

    const Model grooming = addModel(root, "Grooming", *gltf);
    pet.groomingModel = *grooming.root;
    if (grooming.body != nullptr) {
        PlumoGroomingTool::FurRenderer& shaving = PetFur::addRenderer(*grooming.body, fur, nullptr);
        shaving.material->setTexture("_MainTex", unshavedMask());
        // A groomed pet is clean: its skin between the strands too.
        grooming.skin->material()->setTexture("_MainTex", pet.washedTexture);
        // A groomed coat: dry, and as soft as before the bath.
        shaving.furRendererSettings->verletSimulationSettings->stiffnessRoot = pet.baseRootStiffnes;
        shaving.furRendererSettings->verletSimulationSettings->stiffnessTip = pet.baseTipStiffnes;
        auto& shave = grooming.body->addComponent<ShaveController>();
        shave.furRenderer = shaving;
        shave.atlasTiles = PetGeometry::atlasTiles(blueprint.parts.size());
        pet.shaveController = shave;
        pet.furRenderer = shaving;
        pet.skinnedMeshRenderer = *grooming.skin;
        pet.shaveFurOnEditor = false;
    }
}

} // namespace

void addPets() {
    PlumoGroomingTool::WindTexture::registerResource();
    auto& pets = GameObject::create("Pets").addComponent<PetsManager>();
    using T = GroomingElementType;
    const PetEntry entries[] = {
        {PetBlueprint::dog(), "Dog", {T::Wash, T::Dry, T::Scissors, T::Brush}},
        {PetBlueprint::elephant(), "Elephant", {T::Wash, T::Dry, T::Brush}},
        {PetBlueprint::cat(), "Cat", {T::Wash, T::Dry, T::Scissors, T::Brush}},
    };
    int id = 0;
    for (const PetEntry& entry : entries) {
        const PetBlueprint blueprint = entry.blueprint;
        GameObject& pet = templateOf(fmt::format("Pet {}", entry.petName),
                                     [blueprint](GameObject& root) { buildPet(root, blueprint); });
        pets.petModels.push_back(
            {.petName = entry.petName, .petID = id++, .obj = pet, .groomingProcesses = entry.steps});
    }
}

} // namespace content
