#pragma once

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "game/core/MonoSingleton.h"
#include "game/tools/PaintingColorModel.h"

#include <glm/vec4.hpp>
#include <memory>
#include <vector>

/// Builds the paint colour bar from the configured colours, shows it only in paint mode, keeps exactly one
/// colour selected and announces every change of selection through `paintingColorChanged`.
class PaintingManager : public MonoSingleton<PaintingManager> {
public:
    /// Configured colours (name and colour are used).
    std::vector<PaintingColorModel> paintingColorModels;
    /// The colour bar; visible only in paint mode.
    engine::Ref<engine::GameObject> paintingColorsHolder;
    /// The bar's first button, already in the bar; also the template of the others.
    engine::Ref<engine::GameObject> firstColorPrefab;
    /// Gap in canvas units between the colour buttons, which are stacked downward from the first one.
    float colorButtonSpacing = 20.0f;
    /// The live colours, one per configured colour, in list order.
    std::vector<std::shared_ptr<PaintingColorModel>> currentColorModels;
    /// Paint mode flag (switched off at creation).
    bool isPaintModeOn = true;
    /// The selected colour, or null.
    std::shared_ptr<PaintingColorModel> currentSelectedColor;
    /// Raised with the selected colour after every change of selection.
    engine::Event<glm::vec4> paintingColorChanged;

    /// Enters or leaves paint mode: shows or hides the bar and the chair-rotation buttons; entering selects
    /// the first colour.
    void TogglePaintMode(bool state);
    /// Selects the colour `colorId` (called by the buttons) and raises `paintingColorChanged`.
    void SelectColor(int colorId);

    void Init() override;
    /// Builds the colour bar and leaves paint mode (replaces the base creation step).
    void awake() override;

private:
    /// Places a copied colour button `position` places below the first one.
    void StackBelowFirst(engine::GameObject& button, int position) const;
};
