#include "content/templates/Props.h"
#include "content/templates/ShopTemplates.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/Texture2D.h"
#include "game/actors/PetController.h"
#include "game/actors/PetsManager.h"
#include "game/core/TextResources.h"

#include <fmt/format.h>

namespace content {
namespace {

using engine::GameObject;

/// What sets one pet apart from another.
struct PetLook {
    const char* name;
    glm::vec4 coat;
    glm::vec4 ears;
};

/// A round pet: a body the tools touch (on the pet layer), a head, ears and a nose.
void buildPet(GameObject& root, const PetLook& look) {
    auto& pet = root.addComponent<PetController>();
    pet.stinkyFXPosOffset = {0.0f, 1.2f, 0.0f};
    pet.dirtyTexture = std::make_shared<engine::Texture2D>(1, 1);
    pet.washedTexture = std::make_shared<engine::Texture2D>(1, 1);
    GameObject& washing = GameObject::create("Washing", &root.transform());
    pet.washingModel = washing;

    const float r = GroomingLayout::kPetRadius;
    GameObject& body =
        prop("Body", engine::MeshPrimitives::sphere(r), look.coat, {0.0f, r, 0.0f}, &washing.transform());
    body.setLayer(TextResources::LAYER_PET);
    body.addComponent<engine::SphereCollider>().setRadius(r);
    GameObject& head = prop("Head", engine::MeshPrimitives::sphere(0.28f), look.coat,
                            {0.0f, 2.0f * r + 0.1f, -0.15f}, &washing.transform());
    for (const float side : {-1.0f, 1.0f}) {
        prop("Ear", engine::MeshPrimitives::sphere(0.1f), look.ears, {side * 0.22f, 0.18f, 0.0f},
             &head.transform());
    }
    prop("Nose", engine::MeshPrimitives::sphere(0.06f), {0.15f, 0.1f, 0.1f, 1.0f}, {0.0f, 0.0f, -0.27f},
         &head.transform());
    pet.waterSplashingPoints = {marker(root, "Splash left", {-r, r, 0.0f}),
                                marker(root, "Splash right", {r, r, 0.0f})};
}

} // namespace

void addPets() {
    auto& pets = GameObject::create("Pets").addComponent<PetsManager>();
    const PetLook looks[] = {{"Pug", {0.93f, 0.78f, 0.55f, 1.0f}, {0.30f, 0.22f, 0.18f, 1.0f}},
                             {"Terrier", {0.95f, 0.95f, 0.92f, 1.0f}, {0.55f, 0.40f, 0.28f, 1.0f}}};
    for (int id = 0; id < 2; ++id) {
        const PetLook look = looks[id];
        GameObject& pet =
            templateOf(fmt::format("Pet {}", look.name), [look](GameObject& root) { buildPet(root, look); });
        pets.petModels.push_back(
            {.petName = look.name,
             .petID = id,
             .obj = pet,
             .groomingProcesses = {GroomingElementType::Wash, GroomingElementType::Dry}});
    }
}

} // namespace content
