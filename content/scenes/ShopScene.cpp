#include "content/scenes/ShopScene.h"

#include "content/interface/ShopInterface.h"
#include "content/templates/EffectTemplates.h"
#include "content/templates/GroomingLayout.h"
#include "content/templates/PetTemplates.h"
#include "content/templates/Props.h"
#include "content/templates/RoomTextures.h"
#include "content/templates/ShopTemplates.h"
#include "content/templates/ToolTemplates.h"
#include "engine/math/MathUtils.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/gl/Light.h"
#include "game/core/DataManager.h"
#include "game/core/GameManager.h"
#include "game/core/MoneyManager.h"
#include "game/presentation/CameraController.h"

namespace content {
namespace {

using engine::GameObject;

/// A camera pose at `position` looking at `target`.
CameraScenePosition view(ScenePosType type, glm::vec3 position, glm::vec3 target) {
    // The direction is target minus position, so the two must differ and must not lie straight
    // above one another, where the up vector gives no roll. The default view looks along (0, -1.5,
    // 6): ahead and slightly down.
    return {type, position, engine::eulerAngles(engine::lookRotation(target - position, {0.0f, 1.0f, 0.0f}))};
}

void addCamera() {
    const CameraScenePosition shopView = view(ScenePosType::Default, {0.0f, 2.6f, -5.0f}, {0.0f, 1.1f, 1.0f});
    auto& object = GameObject::create("Main Camera");
    object.setTag("MainCamera");
    object.transform().setPosition(shopView.pos);
    object.transform().setRotation(engine::quatFromEuler(shopView.rot));
    object.addComponent<engine::Camera>().clearColor = {0.93f, 0.86f, 0.78f, 1.0f};

    auto& controller = object.addComponent<CameraController>();
    controller.cameraTransitionSpeed = 2.0f;
    const glm::vec3 pet{0.0f, GroomingLayout::kChairHeight + GroomingLayout::kPetRadius, 0.0f};
    controller.cameraScenePositions = {
        shopView,
        // Far enough back that the hose and the dryer stay in view all along their paths around the pet.
        view(ScenePosType::Washing, {0.0f, 2.1f, -3.2f}, pet),
        view(ScenePosType::Drying, {0.25f, 2.1f, -3.2f}, pet),
        view(ScenePosType::Grooming, {0.0f, 1.9f, -2.6f}, pet),
        view(ScenePosType::Painting, {-0.3f, 1.9f, -2.9f}, pet),
    };
    // A metre in front of the lens, level with the step's progress bar: a finished step sparkles along the
    // bar, clear of the pet in the middle of the view.
    controller.frontFXTr = marker(object, "Front effects", {0.0f, 0.36f, 1.0f});

    auto& sun = GameObject::create("Sun");
    sun.transform().setRotation(engine::quatFromEuler(50.0f, -30.0f, 0.0f));
    sun.addComponent<engine::Light>();
}

/// Textures `object`'s material with `texture` under a white tint.
void dress(GameObject& object, std::shared_ptr<engine::Texture2D> texture) {
    // The object must already have a mesh renderer. The change is made on its shared material, so
    // it reaches any other renderer using that same material.
    const auto material = object.getComponent<engine::MeshRenderer>()->sharedMaterial();
    material->setColor("_Color", glm::vec4(1.0f));
    material->setMainTexture(std::move(texture));
}

void addRoom() {
    GameObject& floor =
        prop("Floor", engine::MeshPrimitives::plane(14.0f, 14.0f), glm::vec4(1.0f), glm::vec3(0.0f));
    dress(floor, RoomTextures::floorBoards());
    // The collider's box is 1 high and centred at -0.5, so its top lies at y = 0, level with the
    // visible floor.
    GameObject& ground = GameObject::create("Ground", &floor.transform());
    ground.transform().setLocalPosition({0.0f, -0.5f, 0.0f});
    ground.addComponent<engine::BoxCollider>().setSize({14.0f, 1.0f, 14.0f});
    // Tall enough to fill the view above the customers.
    dress(prop("Back wall", engine::MeshPrimitives::box({14.0f, 8.0f, 0.2f}), glm::vec4(1.0f),
               {0.0f, 4.0f, 3.0f}),
          RoomTextures::wallpaper());
}

} // namespace

void buildShopScene() {
    addCamera();
    addRoom();
    // Must come before the money icon, the levels and the tools, which all take parts of the
    // result.
    const ShopInterface interface = buildShopInterface();
    GameObject::create("Game").addComponent<GameManager>();
    GameObject::create("Data").addComponent<DataManager>();
    auto& money = GameObject::create("Money").addComponent<MoneyManager>();
    money.cashImg = interface.cashIcon;
    addEffects();
    addPets();
    addLevels(interface.dayLabel);
    addTools(interface);
}

} // namespace content
