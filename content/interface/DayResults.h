#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

#include <optional>

namespace content {

/// Fills the day-complete card when it comes up: the day's earnings and score through the menu's results
/// labels, and the number of customers served.
class DayResults : public engine::Component {
public:
    /// Shows how many customers were served today.
    engine::Ref<engine::Text> customersLabel;

    /// Records the balance the day starts with (first frame); fills the card in the frame it is first shown.
    void update() override;

private:
    std::optional<float> startMoney_;
    bool filled_ = false;
};

} // namespace content
