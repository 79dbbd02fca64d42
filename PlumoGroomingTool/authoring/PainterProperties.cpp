/*
 * Derives two values from the brush settings: the packed reset amounts and the intensity of the
 * current brush kind.
 */
#include "PlumoGroomingTool/authoring/PainterProperties.h"

namespace PlumoGroomingTool {

// The order here differs from the declaration order of the fields.
glm::vec4 PainterProperties::getResetValuesAsVector() const {
    return {resetLengthAmount, resetWidthAmount, resetOrientAmount, resetBendAmount};
}

float PainterProperties::getMagnitudeIntensity() const {
    return type == static_cast<std::int32_t>(PaintType::CLUMPING_MASK) ? clumpMaskIntensity
                                                                       : painterMagnitudeIntensity;
}

} // namespace PlumoGroomingTool
