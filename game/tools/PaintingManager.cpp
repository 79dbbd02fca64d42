/*
 * Builds a column of colour buttons at creation, one live model per configured colour, and keeps
 * the live list, the selected model and the paint mode flag in step. Creation ends by leaving
 * paint mode, so the bar starts hidden. Entering paint mode asks the first button to select
 * itself; a selection deselects the other buttons and announces the colour to listeners.
 */
#include "game/tools/PaintingManager.h"

#include "engine/core/Log.h"
#include "engine/ui/UIRect.h"
#include "game/presentation/MenuManager.h"
#include "game/tools/ColorPickHolderController.h"

#include <fmt/format.h>

void PaintingManager::Init() {
    persistOnSceneLoad = false;
    MonoSingleton::Init();
}

void PaintingManager::awake() {
    currentColorModels.clear();
    for (std::size_t k = 0; k < paintingColorModels.size(); ++k) {
        auto model = std::make_shared<PaintingColorModel>();
        model->colorId = static_cast<std::int32_t>(k);
        model->colorName = paintingColorModels[k].colorName;
        model->color = paintingColorModels[k].color;
        // The first colour takes the button already in the bar, each later one a copy under the
        // same parent. Without a template the model is still added, but with a null controller, so
        // later code checks that pointer.
        engine::GameObject* button = firstColorPrefab.get();
        if (button && k > 0) {
            button = &engine::GameObject::instantiate(*button, button->transform().parent());
            StackBelowFirst(*button, static_cast<int>(k));
        }
        model->colorPickHolderController =
            button ? button->getComponent<ColorPickHolderController>() : nullptr;
        if (model->colorPickHolderController) {
            model->colorPickHolderController->InitColorPicker(model);
        }
        currentColorModels.push_back(std::move(model));
    }
    // The flag starts as true, so this call passes the early return and really hides the bar.
    TogglePaintMode(false);
}

void PaintingManager::StackBelowFirst(engine::GameObject& button, int position) const {
    auto* rect = button.getComponent<engine::UIRect>();
    const auto* first = firstColorPrefab->getComponent<engine::UIRect>();
    if (rect && first) {
        // With a button height of 100 and the default gap of 20, position 2 lands 240 units below
        // the first button.
        rect->anchoredPosition =
            first->anchoredPosition -
            glm::vec2(0.0f, static_cast<float>(position) * (first->sizeDelta.y + colorButtonSpacing));
    }
}

void PaintingManager::TogglePaintMode(bool state) {
    if (state == isPaintModeOn) {
        return;
    }
    isPaintModeOn = state;
    if (paintingColorsHolder) {
        paintingColorsHolder->setActive(state);
    }
    if (state && !currentColorModels.empty() && currentColorModels.front()->colorPickHolderController) {
        currentColorModels.front()->colorPickHolderController->SelectColor();
    }
    MenuManager::instance()->ToggleChairRotatingButtons(state);
}

void PaintingManager::SelectColor(int colorId) {
    if (currentSelectedColor && currentSelectedColor->colorId == colorId) {
        return;
    }
    engine::Log::info(fmt::format("Select color: {0}", colorId));
    for (const auto& model : currentColorModels) {
        if (model->colorId == colorId) {
            currentSelectedColor = model;
        } else if (model->colorPickHolderController) {
            model->colorPickHolderController->DeselectColor();
        }
    }
    if (currentSelectedColor) {
        paintingColorChanged.invoke(currentSelectedColor->color);
    }
}
