#include "content/templates/PetTemplates.h"

#include "content/templates/GroomingLayout.h"
#include "content/templates/Props.h"
#include "engine/paint/PaintCanvas.h"
#include "engine/physics/MeshCollider.h"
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
    /// Whether the pet is painted after its bath and drying.
    bool painted;
};

/// A head with ears and a nose on top of a body of radius `r`; the pet looks along its +z axis.
void addHead(GameObject& parent, float r, const PetLook& look) {
    GameObject& head = prop("Head", engine::MeshPrimitives::sphere(0.28f), look.coat,
                            {0.0f, 2.0f * r + 0.1f, 0.15f}, &parent.transform());
    for (const float side : {-1.0f, 1.0f}) {
        prop("Ear", engine::MeshPrimitives::sphere(0.1f), look.ears, {side * 0.22f, 0.18f, 0.0f},
             &head.transform());
    }
    prop("Nose", engine::MeshPrimitives::sphere(0.06f), {0.15f, 0.1f, 0.1f, 1.0f}, {0.0f, 0.0f, 0.27f},
         &head.transform());
}

/// The pet's look while it is painted: a body with a paint canvas that the brush finds by ray.
void addPaintingModel(GameObject& root, PetController& pet, const PetLook& look) {
    GameObject& painting = GameObject::create("Painting", &root.transform());
    const float r = GroomingLayout::kPetRadius;
    auto mesh = engine::MeshPrimitives::sphere(r);
    GameObject& body = prop("Body", mesh, look.coat, {0.0f, r, 0.0f}, &painting.transform());
    body.setLayer(TextResources::LAYER_PET);
    body.addComponent<engine::MeshCollider>().setSharedMesh(mesh);
    auto& canvas = body.addComponent<engine::PaintCanvas>();
    canvas.textureSize = {128, 128};
    addHead(painting, r, look);
    pet.paintingModel = painting;
    pet.paintCanvas = canvas;
}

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
    addHead(washing, r, look);
    if (look.painted) {
        addPaintingModel(root, pet, look);
    }
    pet.waterSplashingPoints = {marker(root, "Splash left", {-r, r, 0.0f}),
                                marker(root, "Splash right", {r, r, 0.0f})};
}

} // namespace

void addPets() {
    auto& pets = GameObject::create("Pets").addComponent<PetsManager>();
    const PetLook looks[] = {{"Pug", {0.93f, 0.78f, 0.55f, 1.0f}, {0.30f, 0.22f, 0.18f, 1.0f}, true},
                             {"Terrier", {0.95f, 0.95f, 0.92f, 1.0f}, {0.55f, 0.40f, 0.28f, 1.0f}, false}};
    for (int id = 0; id < 2; ++id) {
        const PetLook look = looks[id];
        GameObject& pet =
            templateOf(fmt::format("Pet {}", look.name), [look](GameObject& root) { buildPet(root, look); });
        std::vector<GroomingElementType> steps{GroomingElementType::Wash, GroomingElementType::Dry};
        if (look.painted) {
            steps.push_back(GroomingElementType::Brush);
        }
        pets.petModels.push_back({.petName = look.name, .petID = id, .obj = pet, .groomingProcesses = steps});
    }
}

} // namespace content
