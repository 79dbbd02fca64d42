#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "game/tools/PaintingColorModel.h"

#include <memory>

/// One button of the paint colour bar: tinted with its colour, showing an indicator while selected.
class ColorPickHolderController : public engine::Component {
public:
    /// Image tinted with the colour.
    engine::Ref<engine::Image> colorFillImage;
    /// Shown while the colour is selected.
    engine::Ref<engine::GameObject> selectedIndicator;
    /// The colour of this button (shared with the painting manager's live list).
    std::shared_ptr<PaintingColorModel> currentColorModel;

    /// Takes the colour, tints the button and hides the indicator.
    void InitColorPicker(std::shared_ptr<PaintingColorModel> newColorModel);
    /// Marks the colour selected and tells the painting manager, unless it is selected already.
    void SelectColor();
    /// Marks the colour not selected.
    void DeselectColor();
    /// Pointer down on the button (bound to the button's `onPointerDown` in the scene): selects its colour
    /// unless it is the selected one.
    void OnPointerDown();
};
