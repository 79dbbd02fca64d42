#pragma once

#include "PlumoGroomingTool/authoring/PaintType.h"

#include <cstdint>
#include <glm/glm.hpp>

namespace PlumoGroomingTool {

/// The brush settings of groom painting (a data asset shared by the authoring component and its groom asset).
class PainterProperties {
public:
    /// The brush menu is open.
    bool isBrushMenuExpanded = true;
    /// Brush radius, in world units.
    float brushSize = 0.1f;
    /// Share of the radius over which the brush fades out.
    float brushFalloff = 0.5f;
    /// Strength of one dab.
    float brushOpacity = 0.5f;
    /// Falloff as a share of the brush size, for the brush circle.
    float brushFalloffPercentOfBrushSize = 0.5f;
    /// Paint strands whatever way their surface faces.
    bool isNormalIgnored = false;
    /// Keep painting the strands selected at the start of a stroke.
    bool isSelectionLocked = false;
    /// Mirror strokes across an axis.
    bool isMirrorMode = false;
    /// The mirror axis (0 x, 1 y, 2 z).
    std::int32_t mirrorAxisTab = 0;
    /// The brush kind, a `PaintType` value.
    std::int32_t type = static_cast<std::int32_t>(PaintType::HEIGHT);
    /// Target value of the value brushes (height, width, raise, wind).
    float painterMagnitudeIntensity = 1.0f;
    /// Target value of the clumping mask brush.
    float clumpMaskIntensity = 0.0f;
    /// The mask brush erases (else it restores).
    bool maskErase = true;
    /// The twist brush twists the clump guides.
    bool isClumpTwistSelected = false;
    /// Twist of the twist brush, in half turns.
    float twistAmount = 1.0f;
    /// Spread of the twist brush.
    float twistSpread = 0.3f;
    /// Colour of the colour brush (RGBA).
    glm::vec4 overrideColor{0.0f, 0.0f, 0.0f, 1.0f};
    /// How much of the colour brush's colour replaces the fur colour.
    float overrideIntensity = 1.0f;
    ///@{
    /// How far the reset brush moves width, length, bend and orientation back.
    float resetWidthAmount = 0.5f;
    /// How far the reset brush moves the length back.
    float resetLengthAmount = 0.5f;
    /// How far the reset brush moves the bend back.
    float resetBendAmount = 0.5f;
    /// How far the reset brush moves the root and card directions back.
    float resetOrientAmount = 0.5f;
    ///@}
    /// A dab or flood applies to every layer.
    bool isGroomAllLayerAtOnce = false;

    /// (`resetLengthAmount`, `resetWidthAmount`, `resetOrientAmount`, `resetBendAmount`).
    glm::vec4 getResetValuesAsVector() const;
    /// `clumpMaskIntensity` for the clumping mask brush, else `painterMagnitudeIntensity`.
    float getMagnitudeIntensity() const;
};

} // namespace PlumoGroomingTool
