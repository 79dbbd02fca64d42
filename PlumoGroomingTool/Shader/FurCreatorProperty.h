#pragma once

#include "engine/gpu/ShaderProperty.h"

#include <cstdint>
#include <string_view>

namespace PlumoGroomingTool {

/// Names of the groom painting compute shader "FurCreatorCompute": its kernels, keywords and the property ids
/// its host sets and its kernels read.
struct FurCreatorProperty {
    /// "FurCreatorCompute".
    static constexpr std::string_view COMPUTE_SHADER_NAME = "FurCreatorCompute";
    /// "PaintGroomKernel".
    static constexpr std::string_view PAINT_GROOM_KERNEL = "PaintGroomKernel";
    /// "ApplySmoothingKernel".
    static constexpr std::string_view APPLY_SMOOTHING_KERNEL = "ApplySmoothingKernel";
    /// "FloodKernel".
    static constexpr std::string_view FLOOD_KERNEL = "FloodKernel";

    /// Keyword: the paint kernel applies the brush (off: it only re-derives strands from their grooms).
    static constexpr std::string_view PAINT_GROOM = "PAINT_GROOM";
    /// Keyword: the records are strands (off: clump guides, which get no random rotation or height).
    static constexpr std::string_view IS_HAIR_STRAND = "IS_HAIR_STRAND";

    /// Room of the smoothing list.
    static constexpr std::uint32_t SMOOTH_LIST_CAPACITY = 500000;
    /// Elements of the smoothing sum buffer.
    static constexpr int SMOOTH_SUM_COUNT = 7;
    /// Fixed-point scale of the smoothing sums (elements 1 … 6).
    static constexpr float SMOOTH_SUM_SCALE = 1024.0f;

    /// "brushMenuType".
    static inline const int BRUSH_MENU_TYPE = engine::ShaderProperty::id("brushMenuType");
    /// "mouseHitPoint".
    static inline const int MOUSE_HIT_POINT = engine::ShaderProperty::id("mouseHitPoint");
    /// "mouseHitNormal".
    static inline const int MOUSE_HIT_NORMAL = engine::ShaderProperty::id("mouseHitNormal");
    /// "previousMouseHitPoint".
    static inline const int PREVIOUS_MOUSE_HIT_POINT = engine::ShaderProperty::id("previousMouseHitPoint");
    /// "clickStartHitPoint".
    static inline const int CLICK_START_HIT_POINT = engine::ShaderProperty::id("clickStartHitPoint");
    /// "drawWindContribution".
    static inline const int DRAW_WIND_CONTRIBUTION = engine::ShaderProperty::id("drawWindContribution");
    /// "localToWorldMatrix".
    static inline const int LOCAL_TO_WORLD_MATRIX = engine::ShaderProperty::id("localToWorldMatrix");
    /// "worldToLocalMatrix".
    static inline const int WORLD_TO_LOCAL_MATRIX = engine::ShaderProperty::id("worldToLocalMatrix");
    /// "localToWorldRotationMatrix".
    static inline const int LOCAL_TO_WORLD_ROTATION_MATRIX =
        engine::ShaderProperty::id("localToWorldRotationMatrix");
    /// "brushSize".
    static inline const int BRUSH_SIZE = engine::ShaderProperty::id("brushSize");
    /// "brushFalloff".
    static inline const int BRUSH_FALLOFF = engine::ShaderProperty::id("brushFalloff");
    /// "brushOpacity".
    static inline const int BRUSH_OPACITY = engine::ShaderProperty::id("brushOpacity");
    /// "ignoreNormal".
    static inline const int IGNORE_NORMAL = engine::ShaderProperty::id("ignoreNormal");
    /// "isClumpTwistSelected".
    static inline const int IS_CLUMP_TWIST_SELECTED = engine::ShaderProperty::id("isClumpTwistSelected");
    /// "twistSpread".
    static inline const int TWIST_SPREAD = engine::ShaderProperty::id("twistSpread");
    /// "twistAmount".
    static inline const int TWIST_AMOUNT = engine::ShaderProperty::id("twistAmount");
    /// "overrideColor".
    static inline const int OVERRIDE_COLOR = engine::ShaderProperty::id("overrideColor");
    /// "overrideIntensity".
    static inline const int OVERRIDE_INTENSITY = engine::ShaderProperty::id("overrideIntensity");
    /// "brushIntensity".
    static inline const int BRUSH_INTENSITY = engine::ShaderProperty::id("brushIntensity");
    /// "maskErase".
    static inline const int MASK_ERASE = engine::ShaderProperty::id("maskErase");
    /// "resetValues".
    static inline const int RESET_VALUES = engine::ShaderProperty::id("resetValues");

    /// "worldScale".
    static inline const int WORLD_SCALE = engine::ShaderProperty::id("worldScale");
    /// "minScaleHeight".
    static inline const int MIN_SCALE_HEIGHT = engine::ShaderProperty::id("minScaleHeight");
    /// "maxScaleHeight".
    static inline const int MAX_SCALE_HEIGHT = engine::ShaderProperty::id("maxScaleHeight");
    /// "minScaleWidth".
    static inline const int MIN_SCALE_WIDTH = engine::ShaderProperty::id("minScaleWidth");
    /// "maxScaleWidth".
    static inline const int MAX_SCALE_WIDTH = engine::ShaderProperty::id("maxScaleWidth");
    /// "randomRotationMultiplier".
    static inline const int RANDOM_ROTATION_MULTIPLIER =
        engine::ShaderProperty::id("randomRotationMultiplier");
    /// "randomHeightMultiplier".
    static inline const int RANDOM_HEIGHT_MULTIPLIER = engine::ShaderProperty::id("randomHeightMultiplier");
    /// "isLayerHidden".
    static inline const int IS_LAYER_HIDDEN = engine::ShaderProperty::id("isLayerHidden");
    /// "currentLayerStrandsCount".
    static inline const int CURRENT_LAYER_STRANDS_COUNT =
        engine::ShaderProperty::id("currentLayerStrandsCount");

    /// "smoothSumBuffer".
    static inline const int SMOOTH_SUM_BUFFER = engine::ShaderProperty::id("smoothSumBuffer");
    /// "strandProperties".
    static inline const int STRAND_PROPERTIES = engine::ShaderProperty::id("strandProperties");
    /// "strandGroomsBuffer".
    static inline const int STRAND_GROOMS_BUFFER = engine::ShaderProperty::id("strandGroomsBuffer");
    /// "sourceMesh".
    static inline const int SOURCE_MESH = engine::ShaderProperty::id("sourceMesh");
    /// "smoothIndicesAndFalloffs".
    static inline const int SMOOTH_INDICES_AND_FALLOFFS =
        engine::ShaderProperty::id("smoothIndicesAndFalloffs");
    /// "smoothIndicesAndFalloffsRead".
    static inline const int SMOOTH_INDICES_AND_FALLOFFS_READ =
        engine::ShaderProperty::id("smoothIndicesAndFalloffsRead");
};

/// One entry of the smoothing list: a record under the smoothing brush and its brush weight.
struct SmoothEntry {
    /// The record under the brush.
    std::int32_t index = 0;
    /// Its brush weight.
    float falloff = 0.0f;
};
static_assert(sizeof(SmoothEntry) == 8);

} // namespace PlumoGroomingTool
