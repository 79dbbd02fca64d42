#pragma once

#include "PlumoGroomingTool/Shader/StrandShape.h"

#include <cstddef>
#include <span>
#include <type_traits>
#include <vector>

namespace PlumoGroomingTool {

/// The values the vertices of one card row of one strand share, as the strand kernel writes them.
struct StrandRow {
    /// The row's point on the strand's centre line, after the clump pull.
    glm::vec3 centre{0.0f};
    /// From strand space to world directions at the row (`StrandShape::rowBasis`).
    glm::mat3 basis{1.0f};
    /// The vertex normal (left as it is when the surface is not wanted).
    glm::vec3 normal{0.0f};
    /// The vertex tangent, w the handedness (left as it is when the surface is not wanted).
    glm::vec4 tangent{0.0f};
};

static_assert(sizeof(StrandRow) == 19 * sizeof(float) && std::is_standard_layout_v<StrandRow>,
              "the lanes store a row's values as 19 floats in this order");

/// The shapes and card rows of a batch of strands built at once, with explicit SIMD: the strands are the
/// lanes of the vectors (one vector per value), so every row runs the same instructions for all of them.
/// The widest instruction set of the running CPU is chosen at run time (AVX-512, AVX2, SSE4, NEON, ...).
///
/// The results are the same bits as one strand at a time (`StrandShape` and the strand kernel's own rows):
/// the lanes run the same operations in the same order, contraction into fused multiply-adds is off for
/// both, and the sines and cosines are the C library's, per lane.
class StrandRowLanes {
public:
    /// Strands of one batch at most.
    static constexpr std::size_t MAX_STRANDS = 16;

    /// One row of the card: its height fraction along the strand and the row of clump guide points that
    /// pulls it.
    struct CardRow {
        /// Height fraction (0 root, 1 tip).
        float t = 0.0f;
        /// Row of the clump guide points.
        int clumpRow = 0;
    };

    /// What every batch of a dispatch shares.
    struct Settings {
        /// Where the fur object is.
        FurPlacement placement;
        /// The baked source mesh the roots lie on.
        std::span<const MeshProperties> sourceMesh;
        /// The card's rows, in order.
        std::vector<CardRow> rows;
        /// Whether the rows are pulled toward their clump guides (`StrandShape::pullTowardGuide`).
        bool hasClumps = false;
        /// The clump guide points, `clumpRows` per clump.
        std::span<const glm::vec4> clumpPoints;
        /// The attraction per guide row.
        std::span<const float> attraction;
        /// Guide points per clump.
        int clumpRows = 0;
        /// Share of the card's own normal in the vertex normal (0 … 1).
        float normalPercent = 0.0f;
        /// Whether the rows' normals and tangents are wanted.
        bool withSurface = true;
    };

    /// Builds the shapes and every card row of `strands` (at most `MAX_STRANDS`).
    void build(const Settings& settings, std::span<const HairStrandStruct> strands);
    /// The shape of strand `s` of the batch: `StrandShape(strands[s], settings.sourceMesh,
    /// settings.placement)`.
    StrandShape shape(std::size_t s) const;
    /// Card row `r` of strand `s` of the batch.
    const StrandRow& row(std::size_t s, std::size_t r) const { return rows_[s * rowCount_ + r]; }

    /// The values a `StrandShape` keeps, in the order of the batch's rows of lanes.
    enum ShapeValue : std::size_t {
        VALID,
        GROOMED,
        SCALE_X,
        SCALE_Y,
        SCALE_Z,
        ROOT_X,
        ROOT_Y,
        ROOT_Z,
        BASIS, ///< nine values, column by column
        SURFACE_NORMAL_X = BASIS + 9,
        SURFACE_NORMAL_Y,
        SURFACE_NORMAL_Z,
        BEND_SIDE_X,
        BEND_SIDE_Y,
        BEND_SIDE_Z,
        BEND_ANGLE,
        TWIST_ANGLE,
        SHAPE_VALUES
    };

private:
    float shapes_[SHAPE_VALUES][MAX_STRANDS] = {};
    std::vector<StrandRow> rows_;
    std::size_t rowCount_ = 0;
};

} // namespace PlumoGroomingTool
