#pragma once

#include "engine/gpu/ShaderProperty.h"

#include <string_view>

namespace PlumoGroomingTool {

/// The one table of GPU names shared by the fur kernels: property ids (names interned once into integer ids,
/// used wherever the name is set on a compute shader) and plain texts (keywords, kernel names, compute shader
/// resource names).
class ShaderID {
public:
    /// The fur object's local-to-world matrix.
    static inline const int LOCAL_TO_WORLD_MATRIX = engine::ShaderProperty::id("localToWorldMatrix");
    /// Its rotation only.
    static inline const int OBJECT_ROTATION_MATRIX = engine::ShaderProperty::id("objectRotationMatrix");
    /// Frame time.
    static inline const int DELTA_TIME = engine::ShaderProperty::id("deltaTime");
    /// Baked source mesh buffer.
    static inline const int SOURCE_MESH = engine::ShaderProperty::id("sourceMesh");
    /// Gust frequency.
    static inline const int WIND_GUST = engine::ShaderProperty::id("WindGust");
    /// Time since start.
    static inline const int TIME = engine::ShaderProperty::id("time");
    /// Wind strength.
    static inline const int WIND_STRENGTH = engine::ShaderProperty::id("WindStrength");
    /// Level-of-detail strand scale.
    static inline const int EXTRA_SCALE = engine::ShaderProperty::id("extraScale");
    /// Card width scale of the drawn strands (0 or unset: 1).
    static inline const int STRANDS_WIDTH_SCALE = engine::ShaderProperty::id("strandsWidthScale");
    /// Wind direction vector.
    static inline const int WIND_DIRECTION = engine::ShaderProperty::id("WindDirection");
    /// Wind texture.
    static inline const int WIND_DISTORTION_MAP = engine::ShaderProperty::id("WindDistortionMap");
    /// Number of sphere and capsule colliders.
    static inline const int COLLIDERS_COUNT = engine::ShaderProperty::id("CollidersCount");
    /// Collider records.
    static inline const int COLLIDER_BUFFER = engine::ShaderProperty::id("ColliderBuffer");
    /// Clump points of the last clump level.
    static inline const int CLUMP_POINTS_POSITION = engine::ShaderProperty::id("clumpPointsPosition");
    /// Attraction samples.
    static inline const int CLUMP_ATTRACTION_CURVE = engine::ShaderProperty::id("clumpAttractionCurve");
    /// Rows per clump (card rows).
    static inline const int CLUMP_Y_COORDINATES = engine::ShaderProperty::id("clumpYCoordinates");
    /// First fur vertex of the layer.
    static inline const int LAYER_VERTEX_START_INDEX = engine::ShaderProperty::id("layerVertexStartIndex");
    /// Fur vertices of the layer.
    static inline const int LAYER_VERTICES_COUNT = engine::ShaderProperty::id("layerVerticesCount");
    /// Fur vertex stride in bytes.
    static inline const int FUR_MESH_BUFFER_STRIDE = engine::ShaderProperty::id("furMeshBufferStride");
    /// Fur mesh vertex buffer.
    static inline const int FUR_MESH_BUFFER = engine::ShaderProperty::id("furMeshBuffer");
    /// Object scale furthest from 1.
    static inline const int OBJECT_GLOBAL_SCALE = engine::ShaderProperty::id("objectGlobalScale");
    /// Normal blend.
    static inline const int SOURCE_MESH_NORMAL_TO_STRAND_NORMAL_PERCENT =
        engine::ShaderProperty::id("sourceMeshNormalToStrandNormalPercent");
    /// Keyword: the layer has clump points.
    static constexpr std::string_view HAS_CLUMPS = "HAS_CLUMPS";
    /// Keyword: the fur mesh already holds the layer's colours and texture coordinates.
    static constexpr std::string_view KEEP_STRAND_ATTRIBUTES = "KEEP_STRAND_ATTRIBUTES";
    /// Keyword of the source bake.
    static constexpr std::string_view IS_SKINNED_MESH = "IS_SKINNED_MESH";
    /// Keyword: colliders are set.
    static constexpr std::string_view HAS_COLLIDERS = "HAS_COLLIDERS";
    /// The Verlet step's GL source writes "cardBounds" (set with the buffer).
    static constexpr std::string_view HAS_CARD_BOUNDS = "HAS_CARD_BOUNDS";
    /// Strand kernel.
    static constexpr std::string_view UPDATE_FUR_MESH_KERNEL = "UpdateFurMeshKernel";
    /// Clump kernel.
    static constexpr std::string_view UPDATE_CLUMPS_POSITION_KERNEL = "UpdateClumpsPositionKernel";
    /// Fur compute shader resource.
    static constexpr std::string_view FUR_RENDERER_CS_NAME = "ProceduralFurSetup";
    /// Bake compute shader resource.
    static constexpr std::string_view MESH_BAKER_CS_NAME = "MeshBaker";
    /// Card bake compute shader resource.
    static constexpr std::string_view MESH_BAKER_FULL_CS_NAME = "MeshBakerFull";
    /// Fur mesh index buffer.
    static inline const int MESH_INDEX_BUFFER = engine::ShaderProperty::id("meshIndexBuffer");
    /// Triangle records.
    static inline const int TRIANGLES = engine::ShaderProperty::id("triangles");
    /// Visible triangles (append).
    static inline const int VISIBLE_TRIANGLES = engine::ShaderProperty::id("visibleTriangles");
    /// Visible triangles (read).
    static inline const int VISIBLE_TRIANGLES_READ = engine::ShaderProperty::id("visibleTrianglesRead");
    /// 1 or −1 by the device's texture orientation.
    static inline const int IS_FLIPPED_Y = engine::ShaderProperty::id("isFlippedY");
    /// Fur vertex stride.
    static inline const int VERTEX_BUFFER_STRIDE = engine::ShaderProperty::id("vertexBufferStride");
    /// Camera view-projection matrix.
    static inline const int ORBIX_MATRIX_MVP = engine::ShaderProperty::id("_ORBIX_MATRIX_MVP");
    /// Camera position.
    static inline const int WORLD_SPACE_CAMERA_POSITION =
        engine::ShaderProperty::id("worldSpaceCameraPosition");
    /// 0 or 1.
    static inline const int IS_FRUSTUM_CULLING_ENABLED =
        engine::ShaderProperty::id("isFrustumCullingEnabled");
    /// Far clip distance.
    static inline const int CAMERA_FAR_CLIP_PLANE = engine::ShaderProperty::id("cameraFarClipPlane");
    /// Strand thinning.
    static inline const int LOD_SKIP_STRANDS_COUNT = engine::ShaderProperty::id("lodSkipStrandsCount");
    /// Share of the strands left by the thinning that are drawn (the fur density).
    static inline const int LOD_STRANDS_DENSITY = engine::ShaderProperty::id("lodStrandsDensity");
    /// Sorted keys.
    static inline const int KEYS = engine::ShaderProperty::id("Keys");
    /// Visible triangle count.
    static inline const int NUM_VISIBLE_TRIANGLES_COUNT =
        engine::ShaderProperty::id("numberOfVisibleTriangles");
    /// Triangle count.
    static inline const int TRIANGLES_COUNT = engine::ShaderProperty::id("trianglesCount");
    /// One `CardBound` per strand card of the fur mesh, at `CardBound::slotOf` the card's first vertex.
    static inline const int CARD_BOUNDS = engine::ShaderProperty::id("cardBounds");
    /// The `CardBound` slot of each culling triangle's card (one 32-bit slot per triangle).
    static inline const int TRIANGLE_CARDS = engine::ShaderProperty::id("triangleCards");
    /// 1 when the culling kernels decide visibility per card from "cardBounds", else per triangle.
    static inline const int IS_CARD_CULLING_ENABLED = engine::ShaderProperty::id("isCardCullingEnabled");
};

} // namespace PlumoGroomingTool
