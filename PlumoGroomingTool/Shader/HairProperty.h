#pragma once

#include "engine/gpu/ShaderProperty.h"

#include <string_view>

namespace PlumoGroomingTool {

/// Names of the curve-hair kernels that the shared `ShaderID` and `VerletProperty` tables do not list: the
/// compute shader resources, kernels, keywords and property ids their hosts set and read.
struct HairProperty {
    /// Compute shader resource of the curve-hair renderer.
    static constexpr std::string_view HAIR_RENDERER_CS_NAME = "HairRenderer";
    /// Its one kernel: initialises, simulates, collides and writes the strip vertices.
    static constexpr std::string_view ALL_IN_ONE_KERNEL = "AllInOneKernel";
    /// Compute shader resource that binds imported curves to a source mesh (kernel 0).
    static constexpr std::string_view ALEMBIC_SKINNING_CS_NAME = "AlembicSkinning";
    /// Kernel 0 of "AlembicSkinning".
    static constexpr std::string_view ALEMBIC_SKINNING_KERNEL = "AlembicSkinning";

    /// Keyword: the next dispatch places the nodes at the points' rest positions.
    static constexpr std::string_view INITIALIZE_VERLET_NODES = "INITIALIZE_VERLET_NODES";
    /// Keyword: the points are bound to the baked source mesh.
    static constexpr std::string_view IS_SKINNED = "IS_SKINNED";

    /// Point records (`HairStrandPointStruct`).
    static inline const int HAIR_STRAND_POINTS = engine::ShaderProperty::id("hairStrandPoints");
    /// Optional strip colours, one (red, green, blue, 1) per point; a point past its end, or with alpha 0,
    /// takes the material's colour.
    static inline const int HAIR_STRAND_COLORS = engine::ShaderProperty::id("hairStrandColors");
    /// The wind distortion texture's texels (16 bytes each, row after row) for the GL source, which reads no
    /// textures; with its size ("windDistortionWidth", 0 for no texture, "windDistortionHeight") and wrap
    /// ("windDistortionRepeat").
    static inline const int WIND_DISTORTION_TEXELS = engine::ShaderProperty::id("windDistortionTexels");
    /// Texels per row of "windDistortionTexels".
    static inline const int WIND_DISTORTION_WIDTH = engine::ShaderProperty::id("windDistortionWidth");
    /// Rows of "windDistortionTexels".
    static inline const int WIND_DISTORTION_HEIGHT = engine::ShaderProperty::id("windDistortionHeight");
    /// True when the distortion texture repeats, false when it clamps.
    static inline const int WIND_DISTORTION_REPEAT = engine::ShaderProperty::id("windDistortionRepeat");
    /// Strip width samples along a strand, one float per point.
    static inline const int STRAND_SHAPE_BUFFER = engine::ShaderProperty::id("strandShapeBuffer");
    /// Base strip width (after `getStrandsWidth`).
    static inline const int STRANDS_WIDTH = engine::ShaderProperty::id("strandsWidth");
    /// Scale of the bound distances and of the width: world scale x − scale at binding + 1.
    static inline const int EXTRA_SCALE = engine::ShaderProperty::id("extraScale");
    /// Shape-keeping strength of the simulation settings.
    static inline const int KEEP_SHAPE_STRENGTH = engine::ShaderProperty::id("keepShapeStrength");
    /// Imported curve points (12 bytes each).
    static inline const int CURVE_POINTS = engine::ShaderProperty::id("curvePoints");
    /// Scale matrix of the lossy scale of the target's world-to-local matrix.
    static inline const int INVERSE_SCALE_MATRIX = engine::ShaderProperty::id("inverseScaleMatrix");
    /// Curve points of the import.
    static inline const int MAX_X = engine::ShaderProperty::id("maxX");
    /// Index count of the source mesh.
    static inline const int MAX_Y = engine::ShaderProperty::id("maxY");
    /// First UV set of the source mesh (8 bytes per vertex).
    static inline const int UV_BUFFER = engine::ShaderProperty::id("uvBuffer");
};

} // namespace PlumoGroomingTool
