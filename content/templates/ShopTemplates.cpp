#include "content/templates/ShopTemplates.h"

#include "content/interface/Pictures.h"
#include "content/templates/CustomerFigure.h"
#include "content/templates/GroomingLayout.h"
#include "content/templates/Props.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/spline/Spline.h"
#include "engine/ui/Text.h"
#include "game/actors/NPCController.h"
#include "game/levels/LevelController.h"
#include "game/levels/LevelsManager.h"

#include <cmath>
#include <fmt/format.h>

namespace content {
namespace {

using engine::GameObject;
using engine::MeshPrimitives;

constexpr int kLevelTemplates = 4;
constexpr int kRequestsPerPet = 5;
constexpr int kPets = 3;
/// The pets of each day, by id (0 the dog, 1 the elephant, 2 the cat). The first two days bring each furry
/// pet, whose steps show all four tools; a day that draws its requests at random brings every pet once.
const std::vector<std::int32_t> kLevelPets[kLevelTemplates] = {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}, {2, 1, 0}};
/// The request names of each pet: each names the pet's own steps (the elephant has no fur to trim). A bath
/// is washing and drying.
const char* const kRequestNames[kPets][kRequestsPerPet] = {
    {"Full groom", "Bath, trim & paint", "Spa day", "Show groom", "Bath, cut & colour"},
    {"Bath & paint", "Bath & colour", "Wash, dry & paint", "Wash, dry & colour", "Bath & fresh paint"},
    {"Full groom", "Bath, trim & colour", "Spa day", "Show groom", "Bath, cut & paint"},
};
/// The pets' coats and the ribbons of the looks, as the request pictures show them.
constexpr glm::vec4 kCoats[kPets] = {
    {0.93f, 0.85f, 0.70f, 1.0f}, {0.58f, 0.58f, 0.62f, 1.0f}, {0.90f, 0.55f, 0.22f, 1.0f}};
constexpr glm::vec4 kAccents[] = {{0.95f, 0.45f, 0.65f, 1.0f},
                                  {0.35f, 0.55f, 0.95f, 1.0f},
                                  {0.55f, 0.80f, 0.40f, 1.0f},
                                  {0.98f, 0.70f, 0.25f, 1.0f},
                                  {0.70f, 0.50f, 0.90f, 1.0f}};

/// A straight two-node spline under `parent`, in its local space.
engine::Spline& straightSpline(GameObject& parent, const char* name, glm::vec3 from, glm::vec3 to) {
    auto& spline = GameObject::create(name, &parent.transform()).addComponent<engine::Spline>();
    spline.setAutoHandles(true);
    spline.addNode({.position = from});
    spline.addNode({.position = to});
    return spline;
}

/// An arc of `radius` around the pet's vertical axis, in front of it (toward the camera, -z), from
/// `halfAngle` radians on its left to as far on its right, under `parent` in its local space. A tool moved
/// along it keeps the same distance from the pet and, turned by the arc's tangent, keeps facing it.
engine::Spline& arcAroundPet(GameObject& parent, const char* name, float radius, float halfAngle) {
    auto& spline = GameObject::create(name, &parent.transform()).addComponent<engine::Spline>();
    const auto at = [radius](float angle) {
        return radius * glm::vec3(std::sin(angle), 0.0f, -std::cos(angle));
    };
    const auto tangent = [](float angle) { return glm::vec3(std::cos(angle), 0.0f, std::sin(angle)); };
    // Handles of a cubic Bezier that follows a circular arc of this opening.
    const float handle = 4.0f / 3.0f * std::tan(halfAngle / 2.0f) * radius;
    spline.addNode({.position = at(-halfAngle), .direction = at(-halfAngle) + handle * tangent(-halfAngle)});
    spline.addNode({.position = at(halfAngle), .direction = at(halfAngle) + handle * tangent(halfAngle)});
    return spline;
}

/// The shop: a counter the customers walk up to, from the left, and leave by the door on the right.
void buildShop(GameObject& root) {
    auto& shop = root.addComponent<ShopController>();
    // Money decks and coins land on the middle of the counter top beyond the pet in the customer's arms, on
    // the side of the money counter (upper left), so they fly up to it clear of the customer's face.
    prop("Counter", MeshPrimitives::box({3.0f, 1.0f, 0.8f}), {0.55f, 0.36f, 0.24f, 1.0f}, {0.0f, 0.5f, 0.0f},
         &root.transform())
        .addComponent<engine::BoxCollider>()
        .setSize({3.0f, 1.0f, 0.8f});
    prop("Counter top", MeshPrimitives::box({3.1f, 0.06f, 0.9f}), {0.85f, 0.78f, 0.66f, 1.0f},
         {0.0f, 1.03f, 0.0f}, &root.transform());
    prop("Door", MeshPrimitives::box({1.2f, 2.2f, 0.1f}), {0.40f, 0.55f, 0.70f, 1.0f}, {4.0f, 1.1f, 2.5f},
         &root.transform());
    shadowUnder(root.transform(), {3.6f, 1.4f});
    shop.walkStartTr = marker(root, "Walk start", {-4.5f, 0.0f, 1.0f});
    shop.counterStandTr = marker(root, "Counter stand", {0.0f, 0.0f, 1.0f});
    shop.counterPetPosTr = marker(root, "Counter spot", {-1.1f, 1.1f, 0.1f});
    shop.walkEndTr = marker(root, "Walk end", {4.0f, 0.0f, 2.3f});
}

/// The grooming area: a table with the chair on top, a water puddle and one part per grooming step.
void buildLevel(GameObject& root, int index) {
    auto& level = root.addComponent<LevelController>();
    const glm::vec4 tableColours[] = {{0.62f, 0.75f, 0.85f, 1.0f},
                                      {0.80f, 0.70f, 0.85f, 1.0f},
                                      {0.70f, 0.85f, 0.70f, 1.0f},
                                      {0.90f, 0.80f, 0.60f, 1.0f}};
    const float chair = GroomingLayout::kChairHeight;
    prop("Table", MeshPrimitives::box({1.6f, chair, 1.2f}), tableColours[index % 4],
         {0.0f, chair / 2.0f, 0.0f}, &root.transform());
    shadowUnder(root.transform(), {2.0f, 1.6f});
    // The puddle rises out of the table top as it fills and sinks back as it drains: clear blue water.
    GameObject& puddle = prop("Puddle", MeshPrimitives::box({1.4f, 0.04f, 1.1f}),
                              {0.20f, 0.50f, 0.92f, 0.75f}, {0.0f, chair - 0.03f, 0.0f}, &root.transform());
    const auto water = puddle.getComponent<engine::MeshRenderer>()->sharedMaterial();
    water->blendMode = engine::BlendMode::AlphaBlend;
    water->setRenderQueue(engine::RenderQueue::Transparent);
    level.washingPuddleTr = puddle.transform();
    level.minPuddleYPos = chair - 0.03f;
    level.maxPuddleYPos = chair + 0.025f;
    level.rotatingDir = {0.0f, 15.0f, 0.0f};
    // Each step turns the chair to 130 degrees; its base turns it on, so the pet faces the camera.
    engine::Transform& base = marker(root, "Chair base", {0.0f, chair, 0.0f});
    base.setLocalEulerAngles({0.0f, 50.0f, 0.0f});
    engine::Transform& seat = marker(base.gameObject(), "Chair");

    struct Part {
        GroomingElementType type;
        glm::vec4 colour;
    };
    const Part parts[] = {{GroomingElementType::Wash, {0.55f, 0.80f, 0.95f, 1.0f}},
                          {GroomingElementType::Dry, {0.95f, 0.75f, 0.45f, 1.0f}},
                          {GroomingElementType::Scissors, {0.75f, 0.75f, 0.80f, 1.0f}},
                          {GroomingElementType::Brush, {0.95f, 0.55f, 0.65f, 1.0f}}};
    for (const Part& part : parts) {
        // A back wall in the step's colour.
        GameObject& holder =
            prop(fmt::format("Area {}", static_cast<int>(part.type)), MeshPrimitives::box({4.0f, 3.0f, 0.1f}),
                 part.colour, {0.0f, 1.5f, 1.5f}, &root.transform());
        level.groomingSceneModels.push_back({.groomingType = part.type,
                                             .sceneHolder = holder,
                                             .groomingProgressTarget = 2.0f,
                                             .groomingChairTr = seat});
    }
    // The hose, the dryer and the brush's starting place run left to right around the front of the pet,
    // clear of a trunk or a snout, and from its middle to above its head, all in the step's view.
    for (const auto type :
         {GroomingElementType::Wash, GroomingElementType::Dry, GroomingElementType::Brush}) {
        level.movementSplineModels.push_back(
            {type,
             arcAroundPet(root, "Path across", GroomingLayout::kToolRadius, GroomingLayout::kToolHalfAngle),
             straightSpline(root, "Path up", {0.0f, GroomingLayout::kToolLow, 0.0f},
                            {0.0f, GroomingLayout::kToolHigh, 0.0f})});
    }
}

/// A customer, one of a few looks.
void buildCustomer(LevelsManager& levels, int index) {
    const CustomerLook looks[] = {
        {.shirt = {0.85f, 0.38f, 0.32f, 1.0f},
         .trousers = {0.28f, 0.30f, 0.42f, 1.0f},
         .skin = {0.96f, 0.80f, 0.66f, 1.0f},
         .hair = {0.35f, 0.22f, 0.14f, 1.0f},
         .headwear = Headwear::Cap,
         .accent = {0.98f, 0.80f, 0.25f, 1.0f}},
        {.shirt = {0.32f, 0.52f, 0.82f, 1.0f},
         .trousers = {0.40f, 0.32f, 0.26f, 1.0f},
         .skin = {0.62f, 0.42f, 0.30f, 1.0f},
         .hair = {0.12f, 0.10f, 0.10f, 1.0f},
         .headwear = Headwear::Bun,
         .accent = {0.95f, 0.95f, 0.92f, 1.0f},
         .build = 0.9f},
        {.shirt = {0.45f, 0.70f, 0.40f, 1.0f},
         .trousers = {0.30f, 0.30f, 0.32f, 1.0f},
         .skin = {0.98f, 0.86f, 0.74f, 1.0f},
         .hair = {0.90f, 0.80f, 0.55f, 1.0f},
         .headwear = Headwear::SunHat,
         .accent = {0.90f, 0.40f, 0.55f, 1.0f},
         .build = 1.15f},
    };
    GameObject& figure = GameObject::create(fmt::format("Customer {}", index + 1));
    auto& npc = figure.addComponent<NPCController>();
    npc.walkSpeed = 2.5f;
    npc.minMoney = 30.0f;
    npc.maxMoney = 50.0f;
    buildCustomerFigure(figure, npc, looks[index % 3]);
    shadowUnder(figure.transform(), {0.9f, 0.7f});
    figure.setActive(false);
    levels.nPCControllers.push_back(npc);
}

} // namespace

void addLevels(engine::Text& dayLabel) {
    auto& levels = GameObject::create("Levels").addComponent<LevelsManager>();
    levels.currentLevelTMP = dayLabel;
    levels.shopPrefab = engine::Prefab::create("Shop", buildShop);
    for (int i = 0; i < kLevelTemplates; ++i) {
        GameObject& level =
            templateOf(fmt::format("Level {}", i + 1), [i](GameObject& root) { buildLevel(root, i); });
        levels.levelPrefabs.push_back({level, std::make_shared<std::vector<std::int32_t>>(kLevelPets[i])});
    }
    for (int p = 0; p < kPets; ++p) {
        PetGroomRequests requests{p, {}};
        for (int k = 0; k < kRequestsPerPet; ++k) {
            requests.groomRequestModels.push_back(std::make_shared<GroomRequestModel>(GroomRequestModel{
                kRequestNames[p][k], p,
                Pictures::requestedLook(static_cast<Pictures::PetFace>(p), kCoats[p], kAccents[k % 5]),
                false}));
        }
        levels.petGroomingRequests.push_back(std::move(requests));
    }
    for (int i = 0; i < 3; ++i) {
        buildCustomer(levels, i);
    }
}

} // namespace content
