/*
 * Links one colour button to its shared colour model, whose isSelected flag the indicator follows.
 * Selecting reports the colour id to PaintingManager and leaves other buttons untouched; each of
 * them needs its own DeselectColor call.
 */
#include "game/tools/ColorPickHolderController.h"

#include "game/tools/PaintingManager.h"

void ColorPickHolderController::InitColorPicker(std::shared_ptr<PaintingColorModel> newColorModel) {
    // The model must not be null when a fill image is set, since its colour is read directly.
    currentColorModel = std::move(newColorModel);
    if (colorFillImage) {
        colorFillImage->color = currentColorModel->color;
    }
    if (selectedIndicator) {
        selectedIndicator->setActive(false);
    }
}

void ColorPickHolderController::SelectColor() {
    if (!currentColorModel || currentColorModel->isSelected) {
        return;
    }
    // Marked before the manager is told, so a repeated SelectColor during that call returns early.
    currentColorModel->isSelected = true;
    if (selectedIndicator) {
        selectedIndicator->setActive(true);
    }
    PaintingManager::instance()->SelectColor(currentColorModel->colorId);
}

void ColorPickHolderController::DeselectColor() {
    if (!currentColorModel || !currentColorModel->isSelected) {
        return;
    }
    currentColorModel->isSelected = false;
    if (selectedIndicator) {
        selectedIndicator->setActive(false);
    }
}

void ColorPickHolderController::OnPointerDown() {
    if (currentColorModel && !currentColorModel->isSelected) {
        SelectColor();
    }
}
