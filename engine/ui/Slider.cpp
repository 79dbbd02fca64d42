/*
 * Keeps a value within its range and mirrors it into the anchors of the fill rectangle. Both
 * setters refresh the fill before onValueChanged fires, so listeners see the bar up to date.
 */
#include "engine/ui/Slider.h"

#include <algorithm>

namespace engine {

void Slider::setValue(float value) {
    const float clamped = std::clamp(value, minValue_, maxValue_);
    const bool changed = clamped != value_;
    value_ = clamped;
    updateFill();
    if (changed) {
        onValueChanged.invoke(value_);
    }
}

void Slider::setRange(float minValue, float maxValue) {
    minValue_ = std::min(minValue, maxValue);
    maxValue_ = std::max(minValue, maxValue);
    // Clamps again and fires the event only if the value moved: 0.8 in a new range of 0 to 0.5
    // becomes 0.5.
    setValue(value_);
}

float Slider::normalizedValue() const {
    // An empty range yields 0 instead of dividing by zero.
    return maxValue_ > minValue_ ? (value_ - minValue_) / (maxValue_ - minValue_) : 0.0f;
}

void Slider::updateFill() {
    UIRect* fill = fillRect.get();
    if (!fill) {
        return;
    }
    const float t = normalizedValue();
    // Starting from full stretch clears what another direction left behind.
    fill->anchorMin = glm::vec2(0.0f);
    fill->anchorMax = glm::vec2(1.0f);
    switch (direction) {
    case Direction::LeftToRight:
        fill->anchorMax.x = t;
        break;
    case Direction::RightToLeft:
        fill->anchorMin.x = 1.0f - t;
        break;
    case Direction::BottomToTop:
        fill->anchorMax.y = t;
        break;
    case Direction::TopToBottom:
        fill->anchorMin.y = 1.0f - t;
        break;
    }
}

} // namespace engine
