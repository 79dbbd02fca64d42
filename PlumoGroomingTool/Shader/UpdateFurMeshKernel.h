#pragma once

#include "PlumoGroomingTool/Shader/CardBound.h"
#include "PlumoGroomingTool/Shader/CardVertex.h"
#include "PlumoGroomingTool/Shader/RawVertexWriter.h"
#include "PlumoGroomingTool/Shader/StrandRowLanes.h"
#include "PlumoGroomingTool/Shader/StrandShape.h"
#include "PlumoGroomingTool/runtime/HairStrandStruct.h"
#include "PlumoGroomingTool/runtime/MeshProperties.h"
#include "PlumoGroomingTool/simulation/VerletNode.h"
#include "PlumoGroomingTool/simulation/VerletRestPosition.h"
#include "engine/gpu/ComputeKernel.h"

#include <span>
#include <vector>

namespace PlumoGroomingTool {

/// Kernel "UpdateFurMeshKernel" of "ProceduralFurSetup": writes the card vertices of one fur layer into the
/// fur mesh, in world space. Thread v < "layerVerticesCount" builds card vertex v mod
/// "cardMeshVerticesCount" ("cardMesh") of strand v / "cardMeshVerticesCount" ("hairStrandsBuffer") on the
/// baked source mesh ("sourceMesh", `StrandShape` gives the strand's meaning) and writes it as record
/// "layerVertexStartIndex" + v of "furMeshBuffer" ("furMeshBufferStride" bytes per record, `MeshBufferData`):
/// - position: the card row's point on the strand's centre line (pulled toward its clump's guide points by
///   "clumpPointsPosition", "clumpAttractionCurve" and the strand's `clumpMask` when "HAS_CLUMPS" is on,
///   "clumpYCoordinates" rows per clump) plus the vertex's offset across the card;
/// - normal: the surface normal blended toward the card's own normal by
///   "sourceMeshNormalToStrandNormalPercent" (0 … 1);
/// - tangent: perpendicular to the normal, w chosen so that cross(normal, tangent) × w runs along the strand
///   from root to tip;
/// - colour: the strand's `overrideColor`;
/// - uv1: the card's strand-atlas quadrant plus the strand's `uvOffset`; uv2: the card's own (x, y);
///   uv3: the strand's root texture coordinate `uv` (for the colour and shave textures); uv4: (the strand's
///   `windContribution`, the row's move weight).
/// With "VERLET_ENABLED" the thread of each even fur vertex 2n writes the rest shape of node n, the row of
/// vertices 2n and 2n + 1 ("_RestPositions": the row's centre, the strand's wind contribution × the row's
/// move weight, the root's surface normal, half the card width) and, with "INIT_VERLET", resets node n
/// ("verletNodes") to rest there. With "VERLET_ENABLED" but not "INIT_VERLET" the position, normal and
/// tangent are left to "StepAndSolve", which lays every vertex of the layer onto the simulated strands right
/// after; with "KEEP_STRAND_ATTRIBUTES" the colour and texture coordinates are left as an earlier dispatch
/// wrote them (the owner turns it on while the strands and the card are unchanged). Where it writes the
/// positions and "cardBounds" is bound, the thread of each card's first vertex writes the card's bound
/// (`CardBound`; a range that holds the whole card gathers it from the positions it writes). One thread per
/// vertex, groups of 256; a range of vertices builds each strand's shape and each card row's values once, for
/// a batch of strands at a time in SIMD lanes (`StrandRowLanes`, the same bits as one invocation's).
class UpdateFurMeshKernel : public engine::ComputeKernel {
public:
    UpdateFurMeshKernel();
    void bind(engine::KernelBindings& bindings) override;
    void execute(const engine::KernelThread& thread) const override;
    void executeRange(std::uint32_t first, std::uint32_t last) const override;

private:
    /// The values a card row's vertices share.
    using Row = StrandRow;
    /// What the card's vertex k tells of its row, worked out once per dispatch.
    struct CardRow {
        float t = 0.0f;      ///< height fraction along the strand
        int clumpRow = 0;    ///< row of the clump guide points it is pulled toward
        std::size_t row = 0; ///< index of its row among the card's rows (a run of vertices of one row)
    };
    Row row(const HairStrandStruct& strand, const StrandShape& shape, const CardRow& card) const;
    /// Writes vertex `v` (and its node); adds the position it writes to `bound` when there is one.
    void writeVertex(std::size_t v, const HairStrandStruct& strand, const StrandShape& shape,
                     const CardVertex& card, const Row& row, CardBoundBuilder* bound = nullptr) const;
    /// Works out the bound of the card of strand `s` from all its vertices and writes it.
    void writeCardBound(std::size_t s, const HairStrandStruct& strand, const StrandShape& shape) const;

    FurPlacement placement_;
    std::span<const MeshProperties> sourceMesh_;
    std::span<const HairStrandStruct> strands_;
    std::span<const CardVertex> card_;
    std::vector<CardRow> cardRows_;
    RawVertexWriter furMesh_;
    std::span<CardBound> bounds_;
    std::size_t start_ = 0;
    std::size_t count_ = 0;
    std::size_t cardVertices_ = 0;
    float normalPercent_ = 0.0f;
    bool hasClumps_ = false;
    std::span<const glm::vec4> clumpPoints_;
    std::span<const float> attraction_;
    int clumpRows_ = 0;
    std::span<VerletRestPosition> restPositions_;
    std::span<VerletNode> nodes_;
    bool writeSurface_ = true;
    bool writeAttributes_ = true;
    StrandRowLanes::Settings lanes_;
};

} // namespace PlumoGroomingTool
