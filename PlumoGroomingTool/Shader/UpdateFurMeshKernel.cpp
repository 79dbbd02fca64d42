/*
 * Turns strand records into the vertices of fur cards, one copy of the baked card per strand,
 * along with optional Verlet rest data and a bounding sphere per card. `bind` settles which
 * outputs are written and sorts the card's vertices into rows, which the later steps rely on. A
 * vertex number v splits into strand v / cardVertices_ and card vertex v % cardVertices_. The work
 * runs either one vertex at a time or over a range with strands shaped in batches, and both ways
 * end in `writeVertex`.
 */
#include "PlumoGroomingTool/Shader/UpdateFurMeshKernel.h"

#include "PlumoGroomingTool/Shader/ProceduralFurProperty.h"
#include "PlumoGroomingTool/Shader/VerletProperty.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/FurMeshCreator.h"
#include "PlumoGroomingTool/runtime/MeshBufferData.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>
#include <cmath>

namespace PlumoGroomingTool {
namespace {

/// A tangent of `normal` whose bitangent cross(normal, tangent) × w runs along `direction`; `across` (the
/// card's width direction) when the normal lies along the strand.
glm::vec4 strandTangent(const glm::vec3& normal, const glm::vec3& direction, const glm::vec3& across) {
    // For a unit normal n and direction d, cross(n, d × n) equals d - n(n·d), the part of d lying
    // in the surface, so w is 1 here.
    const glm::vec3 tangent = glm::cross(direction, normal);
    if (glm::dot(tangent, tangent) > 1e-12f) {
        return {glm::normalize(tangent), 1.0f};
    }
    // With no usable width either, the tangent is zero and w falls to 1; otherwise the sign is
    // picked so that the bitangent does not point against the strand.
    const glm::vec3 fallback = StrandShape::normalizeOr(across, glm::vec3(0.0f));
    return {fallback, glm::dot(glm::cross(normal, fallback), direction) < 0.0f ? -1.0f : 1.0f};
}

} // namespace

UpdateFurMeshKernel::UpdateFurMeshKernel()
    : ComputeKernel(std::string(ShaderID::UPDATE_FUR_MESH_KERNEL), {CSThread::GROUP_SIZE, 1, 1}) {
    enableRanges();
}

void UpdateFurMeshKernel::bind(engine::KernelBindings& bindings) {
    placement_ = FurPlacement::fromBindings(bindings);
    sourceMesh_ = bindings.buffer<const MeshProperties>(ShaderID::SOURCE_MESH);
    strands_ = bindings.buffer<const HairStrandStruct>(ProceduralFurProperty::HAIR_STRANDS_BUFFER);
    card_ = bindings.buffer<const CardVertex>(ProceduralFurProperty::CARD_MESH);
    furMesh_ = RawVertexWriter(bindings, ShaderID::FUR_MESH_BUFFER,
                               bindings.getInt(ShaderID::FUR_MESH_BUFFER_STRIDE), sizeof(MeshBufferData));
    normalPercent_ =
        std::clamp(bindings.getFloat(ShaderID::SOURCE_MESH_NORMAL_TO_STRAND_NORMAL_PERCENT), 0.0f, 1.0f);

    hasClumps_ = bindings.isKeywordEnabled(ShaderID::HAS_CLUMPS);
    // Without clumps these fields keep whatever an earlier bind left in them, so they may be read
    // only when hasClumps_ is true.
    if (hasClumps_) {
        clumpPoints_ = bindings.buffer<const glm::vec4>(ShaderID::CLUMP_POINTS_POSITION);
        attraction_ = bindings.buffer<const float>(ShaderID::CLUMP_ATTRACTION_CURVE);
        clumpRows_ = bindings.getInt(ShaderID::CLUMP_Y_COORDINATES);
    }
    // Reset on each bind, because an empty span is what switches off rest position and node writes
    // in `writeVertex`.
    restPositions_ = {};
    nodes_ = {};
    writeSurface_ = true;
    if (bindings.isKeywordEnabled(VerletProperty::VERLET_ENABLED)) {
        restPositions_ = bindings.buffer<VerletRestPosition>(VerletProperty::REST_POSITIONS);
        if (bindings.isKeywordEnabled(VerletProperty::INIT_VERLET)) {
            nodes_ = bindings.buffer<VerletNode>(VerletProperty::VERLET_NODES);
        } else {
            writeSurface_ = false; // the step lays every vertex onto the simulated strands right after
        }
    }
    writeAttributes_ = !bindings.isKeywordEnabled(ShaderID::KEEP_STRAND_ATTRIBUTES);
    // The spheres enclose the positions computed here, so they are left alone when this dispatch
    // does not write the surface.
    bounds_ = writeSurface_ && bindings.hasBuffer(ShaderID::CARD_BOUNDS)
                  ? bindings.buffer<CardBound>(ShaderID::CARD_BOUNDS)
                  : std::span<CardBound>{};

    const int cardVertices = bindings.getInt(ProceduralFurProperty::CARD_MESH_VERTICES_COUNT);
    // Checked before the count is used as a divisor and as the limit for indexing card_.
    if (cardVertices <= 0 || static_cast<std::size_t>(cardVertices) > card_.size()) {
        bindings.fail("\"cardMeshVerticesCount\" does not match the baked card");
        return;
    }
    cardVertices_ = static_cast<std::size_t>(cardVertices);
    cardRows_.resize(cardVertices_);
    // Replacing the whole struct also drops the rows gathered by an earlier bind, so row numbers
    // start at 0 again.
    lanes_ = {placement_, sourceMesh_,    {},           hasClumps_, clumpPoints_, attraction_,
              clumpRows_, normalPercent_, writeSurface_};
    for (std::size_t k = 0; k < cardVertices_; ++k) {
        const CardVertex& card = card_[k];
        const float t = std::clamp(card.position.y / FurMeshCreator::CARD_MESH_HEIGHT, 0.0f, 1.0f);
        const int clumpRow = static_cast<int>(std::lround(card.color.y));
        // Only the preceding vertex is compared, so the vertices of a row must be neighbours in
        // the card. Heights 0, 0, h, h with matching colours give rows 0, 0, 1, 1.
        if (k == 0 || card.position.y != card_[k - 1].position.y || card.color.y != card_[k - 1].color.y) {
            lanes_.rows.push_back({t, clumpRow});
        }
        cardRows_[k] = {t, clumpRow, lanes_.rows.size() - 1};
    }
    start_ = static_cast<std::size_t>(std::max(bindings.getInt(ShaderID::LAYER_VERTEX_START_INDEX), 0));
    const auto layerVertices =
        static_cast<std::size_t>(std::max(bindings.getInt(ShaderID::LAYER_VERTICES_COUNT), 0));
    const std::size_t room = furMesh_.count() > start_ ? furMesh_.count() - start_ : 0;
    // The smallest limit wins, which keeps both the strand index and start_ + v in range. With
    // 1000 layer vertices, 60 strands of 16 and room for 5000, the count is 960.
    count_ = std::min({layerVertices, strands_.size() * cardVertices_, room});
}

UpdateFurMeshKernel::Row UpdateFurMeshKernel::row(const HairStrandStruct& strand, const StrandShape& shape,
                                                  const CardRow& card) const {
    Row row;
    shape.row(card.t, row.centre, row.basis);
    if (hasClumps_) {
        // Only the centre moves toward the guide; the basis stays as the strand's own shape gave
        // it, so the normals and tangents below do not follow the pull.
        row.centre =
            StrandShape::pullTowardGuide(row.centre, clumpPoints_, attraction_, clumpRows_,
                                         strand.clumpIndices, card.clumpRow, card.t, strand.clumpMask);
    }
    // The normal and tangent are read only when the surface is written, so they can stay unset
    // here.
    if (!writeSurface_) {
        return row;
    }
    const glm::vec3& surfaceNormal = shape.surfaceNormal();
    const glm::vec3 direction = StrandShape::normalizeOr(row.basis[1], surfaceNormal);
    glm::vec3 cardNormal = StrandShape::normalizeOr(row.basis[0], surfaceNormal); // the flat card's normal: x
    // Turns the card normal to the surface's side before blending; two opposite normals mixed half
    // and half would cancel out.
    if (glm::dot(cardNormal, surfaceNormal) < 0.0f) {
        cardNormal = -cardNormal;
    }
    // A percentage of 0 gives the source surface's normal and 1 the flat card's.
    row.normal = StrandShape::normalizeOr(glm::mix(surfaceNormal, cardNormal, normalPercent_), cardNormal);
    row.tangent = strandTangent(row.normal, direction, row.basis[2]);
    return row;
}

void UpdateFurMeshKernel::writeVertex(std::size_t v, const HairStrandStruct& strand, const StrandShape& shape,
                                      const CardVertex& card, const Row& row, CardBoundBuilder* bound) const {
    const std::size_t index = start_ + v;
    // Node n is the row of fur vertices 2n and 2n + 1; the even one's thread writes it, so each node has
    // one writer. The (symmetric) card puts the row's centre halfway between its two vertices.
    const std::size_t node = index / 2;
    const bool writesNode = index % 2 == 0 && node < restPositions_.size();
    // Leaves before the offset is worked out when this vertex has nothing to write, as for odd
    // vertices in a simulated dispatch that keeps its attributes.
    if (!writeSurface_ && !writeAttributes_ && !writesNode) {
        return;
    }
    const glm::vec3 offset = shape.cardOffset(row.basis, card.position.x, card.position.z);
    const float moveWeight = card.color.x;
    if (writeSurface_) {
        const glm::vec3 position = row.centre + offset;
        if (bound != nullptr) {
            bound->add(position);
        }
        furMesh_.write(index, position, offsetof(MeshBufferData, vertices));
        furMesh_.write(index, row.normal, offsetof(MeshBufferData, normals));
        furMesh_.write(index, row.tangent, offsetof(MeshBufferData, tangents));
    }
    // When skipped, the colours and UVs already in the buffer stay as they are.
    if (writeAttributes_) {
        furMesh_.write(index, strand.overrideColor, offsetof(MeshBufferData, colors));
        // Written as one block starting at uv1, so MeshBufferData must hold these four pairs one
        // after another in this order.
        const glm::vec2 uvs[] = {
            card.uv + strand.uvOffset, card.uv * 2.0f, strand.uv, {strand.windContribution, moveWeight}};
        furMesh_.write(index, uvs, offsetof(MeshBufferData, uv1));
    }
    if (!writesNode) {
        return;
    }
    // The rest centre already includes the clump pull. The last value is this vertex's distance
    // from the centre, half the row's width on a symmetric card.
    restPositions_[node] = {row.centre, strand.windContribution * moveWeight, shape.surfaceNormal(),
                            glm::length(offset)};
    // nodes_ is empty except when the simulation is being initialised, so a running simulation's
    // nodes are not reset.
    if (node < nodes_.size()) {
        nodes_[node] = VerletNode::atRest(row.centre);
    }
}

// Works the positions out again instead of reading them back from the fur mesh, since the card's
// other vertices may belong to threads that have not written them yet.
void UpdateFurMeshKernel::writeCardBound(std::size_t s, const HairStrandStruct& strand,
                                         const StrandShape& shape) const {
    const std::size_t first = start_ + s * cardVertices_;
    const std::size_t slot = CardBound::slotOf(first);
    if (slot >= bounds_.size()) {
        return;
    }
    CardBoundBuilder bound;
    Row current;
    // The second condition stops at count_, so a last card that is cut short is bounded by only
    // the vertices it really has.
    for (std::size_t k = 0; k < cardVertices_ && s * cardVertices_ + k < count_; ++k) {
        if (k == 0 || cardRows_[k].row != cardRows_[k - 1].row) {
            current = row(strand, shape, cardRows_[k]);
        }
        const CardVertex& card = card_[k];
        bound.add(current.centre + shape.cardOffset(current.basis, card.position.x, card.position.z));
    }
    bounds_[slot] = bound.bound();
}

// Handles one vertex on its own, building the strand's shape anew each time. Thread ids at or past
// count_ do nothing, and the thread of a card's first vertex also writes its bound, so each bound
// has one writer.
void UpdateFurMeshKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t v = thread.dispatchThreadId.x;
    if (v >= count_) {
        return;
    }
    const HairStrandStruct& strand = strands_[v / cardVertices_];
    const std::size_t k = v % cardVertices_;
    const StrandShape shape(strand, sourceMesh_, placement_);
    writeVertex(v, strand, shape, card_[k], row(strand, shape, cardRows_[k]));
    if (k == 0 && !bounds_.empty()) {
        writeCardBound(v / cardVertices_, strand, shape);
    }
}

void UpdateFurMeshKernel::executeRange(std::uint32_t first, std::uint32_t last) const {
    // Clamping to count_ and leaving on an empty range also keeps end - 1 below from wrapping
    // around.
    const std::size_t end = std::min<std::size_t>(last, count_);
    if (first >= end) {
        return;
    }
    // The strands the range touches, a batch at a time: their shapes and card rows in lanes, then each of
    // their vertices in the range. A range holding a card's first vertex writes the card's bound: gathered
    // from the positions when it holds the whole card, else worked out apart.
    const std::size_t lastStrand = (end - 1) / cardVertices_ + 1;
    StrandRowLanes lanes;
    // With 16 vertices per card, the range 20 to 70 touches strands 1 to 4: strand 1 is entered at
    // its vertex 4 and strand 4 is left after its first 6.
    for (std::size_t batch = first / cardVertices_; batch < lastStrand;
         batch += StrandRowLanes::MAX_STRANDS) {
        const std::size_t strands = std::min(StrandRowLanes::MAX_STRANDS, lastStrand - batch);
        lanes.build(lanes_, strands_.subspan(batch, strands));
        for (std::size_t s = 0; s < strands; ++s) {
            const std::size_t strandIndex = batch + s;
            const std::size_t strandStart = strandIndex * cardVertices_;
            const std::size_t strandEnd = std::min(end, strandStart + cardVertices_);
            const std::size_t from = std::max<std::size_t>(first, strandStart);
            const HairStrandStruct& strand = strands_[strandIndex];
            const StrandShape shape = lanes.shape(s);
            const bool bounds = !bounds_.empty() && from == strandStart;
            // A card cut off by count_ also counts as whole, because no other range holds further
            // vertices of it.
            const bool wholeCard =
                bounds && (strandEnd == strandStart + cardVertices_ || strandEnd == count_);
            CardBoundBuilder bound;
            for (std::size_t v = from; v < strandEnd; ++v) {
                const std::size_t k = v - strandStart;
                writeVertex(v, strand, shape, card_[k], lanes.row(s, cardRows_[k].row),
                            wholeCard ? &bound : nullptr);
            }
            if (wholeCard) {
                if (const std::size_t slot = CardBound::slotOf(start_ + strandStart); slot < bounds_.size()) {
                    bounds_[slot] = bound.bound();
                }
            } else if (bounds) {
                // The range has the card's first vertex but not its last. The range with the
                // remainder starts past strandStart and skips the bound, so it must be completed
                // here.
                writeCardBound(strandIndex, strand, shape);
            }
        }
    }
}

} // namespace PlumoGroomingTool
