#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

#include <optional>

namespace content {

/// Fills the day-complete card when it comes up: the day's earnings and score through the menu's results
/// labels, the number of customers served and the day's number in the title.
class DayResults : public engine::Component {
public:
    /// Shows how many customers were served today.
    engine::Ref<engine::Text> customersLabel;
    /// The card's title, "DAY {0} COMPLETE" with the day's number.
    engine::Ref<engine::Text> titleLabel;

    /// Records the balance the day starts with (first frame); fills the card in the frame it is first shown.
    void update() override;

private:
    std::optional<float> startMoney_;
    bool filled_ = false;
};

} // namespace content
