#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/UIRect.h"

namespace engine {

/// A bar showing a value between a minimum and a maximum by stretching its fill rectangle over the
/// part of the bar that the value covers.
class Slider final : public Component {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    /// The fill element; its anchors follow the value.
    Ref<UIRect> fillRect;
    Direction direction = Direction::LeftToRight;
    /// Called with the new value when it changes.
    Event<float> onValueChanged;

    float value() const { return value_; }
    /// Sets the value, clamped to [minValue, maxValue].
    void setValue(float value);
    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    /// Sets the range (swapped when given the wrong way round) and clamps the value into it.
    void setRange(float minValue, float maxValue);
    /// The value as a fraction of the range.
    float normalizedValue() const;

    void onEnable() override { updateFill(); }

private:
    void updateFill();

    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    float value_ = 0.0f;
};

} // namespace engine
