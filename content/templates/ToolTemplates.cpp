/*
 * Builds the templates of the four grooming tools and registers them with one controller, then
 * adds the paint colour bar. Two kinds of tool share a builder each: hose and dryer carry a
 * trigger sphere, while scissors and brush carry a layer mask for the pet instead. The controller
 * also receives the progress bar and stage icons of the interface, which must therefore exist
 * before the tools are added. The colour bar hangs under the play view, but its painting manager
 * sits on an object of its own.
 */
#include "content/templates/ToolTemplates.h"

#include "content/interface/Pictures.h"
#include "content/interface/ShopInterface.h"
#include "content/templates/Props.h"
#include "engine/anim/Animator.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshPrimitives.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "game/core/TextResources.h"
#include "game/tools/ColorPickHolderController.h"
#include "game/tools/GroomingElementAnimator.h"
#include "game/tools/GroomingElementController.h"
#include "game/tools/PaintingManager.h"

namespace content {
namespace {

using engine::GameObject;
using engine::MeshPrimitives;

/// A tool moved along the step's splines that works while it touches the pet: a body and a trigger.
void touchingTool(GameObject& root, GroomingElementType type, const glm::vec4& colour) {
    // The layer and the trigger below work together: contact is found through the sphere, which is
    // centred on the head and reaches 0.02 past its front face at z = 0.1.
    root.setLayer(TextResources::LAYER_GROMING_ELEMENT);
    auto& animator = root.addComponent<GroomingElementAnimator>();
    animator.groomingElementType = type;
    prop("Handle", MeshPrimitives::box({0.08f, 0.3f, 0.08f}), colour, {0.0f, -0.15f, 0.0f},
         &root.transform());
    prop("Head", MeshPrimitives::box({0.16f, 0.12f, 0.2f}), colour, glm::vec3(0.0f), &root.transform());
    animator.vfxParentTr = marker(root, "Effect point", {0.0f, 0.0f, 0.15f});
    auto& trigger = root.addComponent<engine::SphereCollider>();
    trigger.setRadius(0.12f);
    trigger.setIsTrigger(true);
}

/// A tool laid on the pet where the pointer points.
void placedTool(GameObject& root, GroomingElementType type, const glm::vec4& colour) {
    auto& animator = root.addComponent<GroomingElementAnimator>();
    animator.groomingElementType = type;
    // A layer mask has one bit per layer, so the layer's index is shifted into place; an index of
    // 8, for example, would give 256.
    animator.petLM = 1u << TextResources::LAYER_PET;
    prop("Blade", MeshPrimitives::box({0.05f, 0.02f, 0.25f}), colour, glm::vec3(0.0f), &root.transform());
}

void addPaintColours(engine::Transform& playView) {
    GameObject& bar = GameObject::create("Colours", &playView);
    auto& barRect = bar.addComponent<engine::UIRect>();
    // Both anchors share one point, so the bar keeps its own size of 120 by 400 instead of
    // stretching with the play view.
    barRect.anchorMin = barRect.anchorMax = {0.92f, 0.5f};
    barRect.sizeDelta = {120.0f, 400.0f};
    auto& painting = GameObject::create("Painting").addComponent<PaintingManager>();
    // These are the same values as the first two ribbon accents in ShopTemplates.cpp; change them
    // together to keep the paints and the request pictures alike.
    painting.paintingColorModels = {{.colorName = "Pink", .color = {0.95f, 0.45f, 0.65f, 1.0f}},
                                    {.colorName = "Blue", .color = {0.35f, 0.55f, 0.95f, 1.0f}}};
    painting.paintingColorsHolder = bar;
    // Built from a template, so the painting manager's copies of it are whole buttons.
    const auto colourButton = engine::Prefab::create("Colour", [](GameObject& button) {
        auto& rect = button.addComponent<engine::UIRect>();
        rect.sizeDelta = {100.0f, 100.0f};
        rect.anchoredPosition = {0.0f, 130.0f};
        auto& picker = button.addComponent<ColorPickHolderController>();
        auto& fill = button.addComponent<engine::Image>();
        fill.sprite = Pictures::badge(glm::vec4(1.0f));
        fill.raycastTarget = true;
        picker.colorFillImage = fill;
        // The handler holds a Ref to the picker made in the same run of the builder and tests it
        // on each press, so a press does nothing once the picker is gone.
        button.addComponent<engine::Button>().onPointerDown.subscribe(
            [self = engine::Ref<ColorPickHolderController>(picker)] {
                if (self) {
                    self->OnPointerDown();
                }
            });
        GameObject& selected = GameObject::create("Selected", &button.transform());
        selected.addComponent<engine::UIRect>().sizeDelta = {124.0f, 124.0f};
        auto& ring = selected.addComponent<engine::Image>();
        ring.sprite = Pictures::selectionRing();
        // The ring is 124 wide over a button of 100, so as a raycast target it would take presses
        // meant for the fill and widen the area that reacts.
        ring.raycastTarget = false;
        picker.selectedIndicator = selected;
    });
    // The manager is given a live button already placed in the bar, not the template it was made
    // from.
    GameObject& first = colourButton->instantiate(&bar.transform());
    painting.firstColorPrefab = first;
}

} // namespace

void addTools(const ShopInterface& interface) {
    GameObject& hose = templateOf("Hose", [](GameObject& root) {
        touchingTool(root, GroomingElementType::Wash, {0.25f, 0.55f, 0.90f, 1.0f});
    });
    GameObject& dryer = templateOf("Dryer", [](GameObject& root) {
        touchingTool(root, GroomingElementType::Dry, {0.90f, 0.45f, 0.30f, 1.0f});
    });
    GameObject& scissors = templateOf("Scissors", [](GameObject& root) {
        root.addComponent<engine::Animator>();
        placedTool(root, GroomingElementType::Scissors, {0.7f, 0.7f, 0.75f, 1.0f});
        // The same name is the default of `cutParameter` in ToolMotion, which reads it as a bool
        // to move the blades; the two must agree for the scissors to snip.
        root.getComponent<GroomingElementAnimator>()->parameterName = "Cut";
    });
    GameObject& brush = templateOf("Brush", [](GameObject& root) {
        placedTool(root, GroomingElementType::Brush, {0.95f, 0.55f, 0.65f, 1.0f});
        auto& animator = *root.getComponent<GroomingElementAnimator>();
        // Created inside the builder, so each brush built has a drip material of its own and
        // recolouring one leaves the others alone.
        animator.brushColorDripMat = std::make_shared<engine::Material>("Lit");
        animator.vfxParentTr = marker(root, "Tip", {0.0f, 0.0f, 0.12f});
    });

    auto& controller = GameObject::create("Tools").addComponent<GroomingElementController>();
    controller.groomingElementModels = {
        {.groomingElementType = GroomingElementType::Wash, .obj = hose},
        {.groomingElementType = GroomingElementType::Dry, .obj = dryer},
        {.groomingElementType = GroomingElementType::Scissors, .obj = scissors},
        {.groomingElementType = GroomingElementType::Brush, .obj = brush},
    };
    controller.progressBar = interface.stepProgress;
    // The models keep the order of the icons. Each pointer is dereferenced, so none may be null.
    for (engine::Image* icon : interface.stageIcons) {
        controller.groomingUIStateModels.push_back({*icon});
    }
    controller.defaultStateIcon = Pictures::badge({0.75f, 0.72f, 0.70f, 1.0f});
    controller.currentStateIcon = Pictures::badge({0.98f, 0.72f, 0.20f, 1.0f});
    controller.completedStateIcon = Pictures::badge({0.30f, 0.69f, 0.47f, 1.0f});
    addPaintColours(interface.playView);
}

} // namespace content
