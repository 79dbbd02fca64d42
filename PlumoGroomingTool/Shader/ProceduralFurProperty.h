#pragma once

#include "engine/gpu/ShaderProperty.h"

#include <string_view>

namespace PlumoGroomingTool {

/// Names of the strand and clump kernels of "ProceduralFurSetup" that the shared `ShaderID` table does not
/// list; host code and kernels both use these.
struct ProceduralFurProperty {
    /// The layer's strand records.
    static inline const int HAIR_STRANDS_BUFFER = engine::ShaderProperty::id("hairStrandsBuffer");
    /// The layer's baked card (64-byte records).
    static inline const int CARD_MESH = engine::ShaderProperty::id("cardMesh");
    /// Vertices of one card.
    static inline const int CARD_MESH_VERTICES_COUNT = engine::ShaderProperty::id("cardMeshVerticesCount");
    /// Clump points of the dispatch (a float).
    static inline const int CLUMP_POINTS_COUNT = engine::ShaderProperty::id("clumpPointsCount");
    /// The clump level's guide records.
    static inline const int CLUMPS_BUFFER = engine::ShaderProperty::id("clumpsBuffer");
    /// The parent level's clump points (child levels).
    static inline const int PARENT_CLUMP_POINTS_POSITION =
        engine::ShaderProperty::id("parentClumpPointsPosition");
    /// Keyword: the clump dispatch is for a child level.
    static constexpr std::string_view IS_CHILD_CLUMP = "IS_CHILD_CLUMP";
};

} // namespace PlumoGroomingTool
