#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

namespace content {

/// The line under the step's progress bar: how to finish the step while its bar fills, and what to press
/// once it is full and the DONE button is up.
class StepHint : public engine::Component {
public:
    static constexpr const char* kWorking = "Keep going: DONE appears when the bar is full";
    static constexpr const char* kComplete = "Step complete: press DONE";

    engine::Ref<engine::Text> label;

    void update() override;
};

} // namespace content
