/*
 * Sets the label on each update to the complete or the working text, judged by the current tool's
 * progress.
 */
#include "content/interface/StepHint.h"

#include "game/tools/GroomingElementAnimator.h"
#include "game/tools/GroomingElementController.h"

namespace content {

void StepHint::update() {
    if (!label) {
        return;
    }
    const auto& tool = GroomingElementController::instance()->currentGroomingElement;
    // A missing tool or animator counts as unfinished.
    const GroomingElementAnimator* work = tool ? tool->groomingElementAnimator.get() : nullptr;
    const bool complete = work && work->groomingProgress >= work->groomingProgressTarget;
    label->text = complete ? kComplete : kWorking;
}

} // namespace content
