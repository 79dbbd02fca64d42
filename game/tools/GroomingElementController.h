#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/spline/Spline.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprite.h"
#include "game/core/MonoSingleton.h"
#include "game/levels/GroomingTools.h"
#include "game/tools/GroomingElementModel.h"
#include "game/tools/GroomingElementType.h"
#include "game/tools/GroomingUIStateModel.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

/// Owns the four grooming tools of the grooming area: creates them, switches the current one at each
/// grooming step, turns pointer drags into tool movement along the step's two movement splines, starts and
/// stops the tool's work on press and release, and shows the step's progress bar and stage icons.
class GroomingElementController : public MonoSingleton<GroomingElementController>, public GroomingTools {
public:
    /// The configured tools (type, template, base rotation).
    std::vector<GroomingElementModel> groomingElementModels;
    /// The created tools, in the order of the configured list.
    std::vector<std::shared_ptr<GroomingElementModel>> spawnedGroomingElements;
    /// The tool of the current step, or null.
    std::shared_ptr<GroomingElementModel> currentGroomingElement;
    /// The pet's transform, passed to the tool when work starts.
    engine::Ref<engine::Transform> groomingTarget;
    /// Spline parameter units per second of dragging.
    float touchSensivity = 1.0f;
    /// The movement splines of the current step: ground-plane position and height.
    engine::Ref<engine::Spline> currentMovementSpline_Horizontal;
    engine::Ref<engine::Spline> currentMovementSpline_Vertical;
    /// The tool's parameters on the horizontal and the vertical spline, in [0, 1].
    float xDeltaT = 0.0f;
    float yDeltaT = 0.0f;
    /// When set, the next preparation resets the parameters and the rotation.
    bool shouldResetDelta = true;
    /// Pointer position (pixels) at the previous movement step.
    glm::vec3 previousTouchPos{0.0f};
    /// Divisor of pointer movement: the screen width at creation.
    float screenWidth = 0.0f;
    /// The tool's base rotation.
    glm::quat lastRot{1.0f, 0.0f, 0.0f, 0.0f};
    /// The step's progress bar.
    engine::Ref<engine::Slider> progressBar;
    /// The stage icons, indexed by `GroomingElementType` value.
    std::vector<GroomingUIStateModel> groomingUIStateModels;
    /// Icon pictures of a step not yet reached, the current step and a completed step.
    engine::Sprite defaultStateIcon;
    engine::Sprite currentStateIcon;
    engine::Sprite completedStateIcon;
    /// Whether the completion effect of the current step has been shown.
    bool currentGroomCompleted = false;

    /// Makes the tool of `nextType` current and starts its step (the previous tool stays current when
    /// there is none of that type).
    void ToggleGroomingElement(GroomingElementType nextType) override;
    /// Closes the pet's grooming (only while the game runs).
    void FinishGrooming() override;
    /// The current tool's progress.
    float GetLastElementGroomingProgress() override;
    /// Resets and hides every tool.
    void ResetGroomingElements() override;
    /// Shows `progress` on the bar (at least 15 percent) and plays the completion effect once per step
    /// above 0.95.
    void UpdateGroomingProgress(float progress);
    float GetMovementXDelta() const { return xDeltaT; }

    void Init() override;
    /// Creates the tools (replaces the base creation step).
    void awake() override;
    /// Pointer handling while the game runs.
    void update() override;

private:
    void InitGroomingElements();
    void StartGrooming();
    void MoveElement(bool isInit);
    void PrepareGroomingElement();
    void SetMovementSpline();
    void DeactivateGroomingUI();
    /// Cleans up and hides the current tool.
    void HideCurrentElement();
    /// Lays the shown stage icons out side by side at the row's pitch, centred on the row, so a step the
    /// pet skips leaves no gap.
    void LayOutStageIcons();

    /// Horizontal anchor of each stage icon in the full row, taken at the first layout.
    std::vector<float> stageIconSlots;
};
