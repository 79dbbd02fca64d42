/*
 * Turns curve points into camera-facing ribbon vertices, two per point, with an optional
 * simulation step in between. `bind` has to run first: it resolves the buffers, limits the strand
 * count to what they can hold and prepares the solver only when simulation is on. `execute` then
 * takes a batch of strands through `restPosition`, a node reset and/or solver step, and
 * `writeVertices`, which needs the finished node positions. Batches cover disjoint node and vertex
 * ranges, and without a reset the solver starts from whatever the node buffer already holds.
 */
#include "PlumoGroomingTool/Shader/HairRendererKernel.h"

#include "PlumoGroomingTool/Shader/HairProperty.h"
#include "PlumoGroomingTool/Shader/HairSurfaceFrame.h"
#include "PlumoGroomingTool/Shader/VerletLaneSolver.h"
#include "PlumoGroomingTool/Shader/VerletProperty.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/MeshBufferData.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>
#include <fmt/format.h>
#include <vector>

namespace PlumoGroomingTool {

namespace {

/// Atlas coordinates of the strip: along the middle of the first strand of the strand atlas, from its root
/// to where its tip starts to fade, so the strip is opaque over its whole length.
constexpr float ATLAS_U = 0.25f;
constexpr float ATLAS_V_LENGTH = 0.3f;

// Negative values become 0 before the cast; otherwise -1 would wrap to a huge unsigned count and
// pass the minimum checks in `bind`.
std::size_t nonNegative(int value) {
    return static_cast<std::size_t>(std::max(value, 0));
}

/// A unit vector across `along` (unit), as close to `hint` as possible.
glm::vec3 across(const glm::vec3& along, const glm::vec3& hint) {
    // The cross product vanishes when a candidate is parallel to `along` or zero, so the next one
    // is tried. For `along` (0, 1, 0) and a zero hint, the Y axis fails too and the X axis gives
    // (0, 0, -1).
    for (const glm::vec3& candidate : {hint, glm::vec3(0, 1, 0), glm::vec3(1, 0, 0)}) {
        const glm::vec3 side = glm::cross(along, candidate);
        if (glm::length(side) > 1e-6f) {
            return glm::normalize(side);
        }
    }
    return {1.0f, 0.0f, 0.0f};
}

} // namespace

HairRendererKernel::HairRendererKernel()
    : ComputeKernel(std::string(HairProperty::ALL_IN_ONE_KERNEL), {CSThread::GROUP_SIZE, 1, 1}) {}

void HairRendererKernel::bind(engine::KernelBindings& bindings) {
    points_ = bindings.buffer<const HairStrandPointStruct>(HairProperty::HAIR_STRAND_POINTS);
    nodes_ = bindings.buffer<VerletNode>(VerletProperty::VERLET_NODES);
    shape_ = bindings.buffer<const float>(HairProperty::STRAND_SHAPE_BUFFER);
    // An empty span makes `writeVertices` write zero colours, so the buffer stays optional.
    colors_ = bindings.hasBuffer(HairProperty::HAIR_STRAND_COLORS)
                  ? bindings.buffer<const glm::vec4>(HairProperty::HAIR_STRAND_COLORS)
                  : std::span<const glm::vec4>{};
    vertices_ = RawVertexWriter(bindings, ShaderID::FUR_MESH_BUFFER,
                                bindings.getInt(ShaderID::FUR_MESH_BUFFER_STRIDE), sizeof(MeshBufferData));
    skinned_ = bindings.isKeywordEnabled(HairProperty::IS_SKINNED);
    sourceMesh_ = skinned_ ? bindings.buffer<const MeshProperties>(ShaderID::SOURCE_MESH)
                           : std::span<const MeshProperties>{};
    initialize_ = bindings.isKeywordEnabled(HairProperty::INITIALIZE_VERLET_NODES);
    simulate_ = bindings.isKeywordEnabled(VerletProperty::VERLET_ENABLED);

    strandPoints_ = nonNegative(bindings.getInt(VerletProperty::STRAND_POINTS_COUNT));
    if (strandPoints_ > static_cast<std::size_t>(MAX_POINTS_PER_STRAND)) {
        bindings.fail(
            fmt::format("\"strandPointsCount\" {} is above {}", strandPoints_, MAX_POINTS_PER_STRAND));
        return;
    }
    // At least 1, because `execute` divides by this value.
    threadsPerStrand_ = std::max<std::size_t>(nonNegative(bindings.getInt(VerletProperty::NEAREST_POW)), 1);
    // Each point needs two vertices, hence the halved vertex count. With 100 nodes and points but
    // 180 vertices, 90 points remain; at 8 points per strand that makes 11 whole strands, and the
    // last 2 points are left out.
    const std::size_t points = std::min({nonNegative(bindings.getInt(VerletProperty::VERLET_NODES_COUNT)),
                                         points_.size(), nodes_.size(), vertices_.count() / 2});
    // Zero strands makes every thread return early. This also avoids dividing by zero and reading
    // past a shape buffer shorter than one strand.
    strands_ = strandPoints_ > 0 && shape_.size() >= strandPoints_ ? points / strandPoints_ : 0;

    localToWorld_ = bindings.getMatrix(ShaderID::LOCAL_TO_WORLD_MATRIX);
    rotation_ = glm::mat3(bindings.getMatrix(ShaderID::OBJECT_ROTATION_MATRIX));
    camera_ = glm::vec3(bindings.getVector(VerletProperty::WORLD_SPACE_CAMERA_POS));
    width_ = std::max(bindings.getFloat(HairProperty::STRANDS_WIDTH), 0.0f);
    extraScale_ = skinned_ ? bindings.getFloat(HairProperty::EXTRA_SCALE) : 1.0f;
    normalPercent_ =
        std::clamp(bindings.getFloat(ShaderID::SOURCE_MESH_NORMAL_TO_STRAND_NORMAL_PERCENT), 0.0f, 1.0f);

    solver_ = {};
    if (!simulate_) {
        return;
    }
    solver_ = VerletStrandSolver::fromBindings(bindings, field_);
}

VerletRestPosition HairRendererKernel::restPosition(std::size_t index, float along,
                                                    HairSurfaceFrame& surface) const {
    const HairStrandPointStruct& point = points_[index];
    // All strands share one set of shape samples, hence the modulo. Width 0.02, sample 0.5 and
    // scale 1 give 0.005 to each side of the node.
    const float halfWidth = 0.5f * width_ * shape_[index % strandPoints_] * extraScale_;
    if (!skinned_) {
        return {glm::vec3(localToWorld_ * glm::vec4(point.barycentricCoordinate, 1.0f)), along,
                glm::vec3(0.0f), halfWidth};
    }
    // The points of a strand normally share their triangle: its frame is made once.
    if (index % strandPoints_ == 0 || point.triangleIndices != points_[index - 1].triangleIndices ||
        point.barycentricCoordinate != points_[index - 1].barycentricCoordinate) {
        // A strand's first point always gets here, and the short-circuited test keeps index 0 from
        // reading the point before it. Later points may reuse `surface`, so a strand's points must
        // be visited in rising order.
        surface = HairSurfaceFrame::at(sourceMesh_, point.triangleIndices, point.barycentricCoordinate,
                                       localToWorld_, rotation_);
    }
    if (!surface.valid) {
        return {glm::vec3(localToWorld_[3]), along, glm::vec3(0.0f), 0.0f};
    }
    // The stored rotation is relative to the triangle, so the direction is built in frame space
    // and the frame matrix takes it to world space.
    const glm::vec3 direction =
        surface.frame * HairSurfaceFrame::directionFromRotation(point.rotationDiffFromNormal);
    return {surface.position + direction * (point.distanceToRoot * extraScale_), along, surface.frame[1],
            halfWidth};
}

void HairRendererKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t t = thread.dispatchThreadId.x;
    const std::size_t firstStrand = t / threadsPerStrand_;
    // Only the first thread of a batch works. With 16 threads per strand and, say, 8 strands per
    // batch, threads 0, 128 and 256 run strands 0, 8 and 16.
    if (t % threadsPerStrand_ != 0 || firstStrand % STRANDS_PER_INVOCATION != 0 || firstStrand >= strands_) {
        return;
    }
    // The last batch may be smaller: 10 strands in batches of 8 leave 2.
    const std::size_t batch = std::min(STRANDS_PER_INVOCATION, strands_ - firstStrand);
    const std::size_t firstNode = firstStrand * strandPoints_;
    // The batch's rest shapes, strand after strand like its nodes (one buffer per device thread).
    thread_local std::vector<VerletRestPosition> restBatch;
    // The vector keeps its contents between invocations; the loop below overwrites every element
    // before any is read.
    restBatch.resize(batch * strandPoints_);
    // A one-point strand divides by 1 instead of 0. Five points get 0, 0.25, 0.5, 0.75 and 1.
    const float tipIndex = strandPoints_ > 1 ? static_cast<float>(strandPoints_ - 1) : 1.0f;
    HairSurfaceFrame surface;
    for (std::size_t k = 0; k < restBatch.size(); ++k) {
        restBatch[k] = restPosition(firstNode + k, static_cast<float>(k % strandPoints_) / tipIndex, surface);
    }
    const std::span<VerletNode> nodes = nodes_.subspan(firstNode, restBatch.size());
    // Without simulation the nodes are rewritten on every dispatch. With both flags set, the
    // solver below starts from this fresh rest state.
    if (initialize_ || !simulate_) {
        for (std::size_t k = 0; k < nodes.size(); ++k) {
            const bool root = k % strandPoints_ == 0;
            // Assigns the whole node, so the individual fields must be set after it.
            nodes[k] = VerletNode::atRest(restBatch[k].position);
            nodes[k].strandPosition = restBatch[k].windWeight;
            nodes[k].pinned = root ? 1.0f : 0.0f;
            nodes[k].halfWidth = restBatch[k].halfWidth;
            // Distance to the previous point of the same strand. A root has none: `k - 1` would be
            // the tip of the strand before, or out of range at 0.
            nodes[k].restLength =
                root ? 0.0f : glm::distance(restBatch[k].position, restBatch[k - 1].position);
        }
    }
    if (simulate_) {
        VerletLaneSolver::solve(solver_, nodes.data(), restBatch.data(), strandPoints_, strandPoints_, batch);
    }
    for (std::size_t k = 0; k < batch; ++k) {
        const std::size_t offset = k * strandPoints_;
        writeVertices(nodes.subspan(offset, strandPoints_),
                      std::span<const VerletRestPosition>(restBatch).subspan(offset, strandPoints_),
                      firstNode + offset);
    }
}

void HairRendererKernel::writeVertices(std::span<VerletNode> strand, std::span<const VerletRestPosition> rest,
                                       std::size_t firstNode) const {
    // The strand must not be empty, or this wraps around; `execute` only gets here with at least
    // one point per strand.
    const std::size_t last = strand.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        VerletNode& node = strand[i];
        const glm::vec3 sourceNormal = rest[i].sourceNormal;
        // Spans both neighbours, or one at the root and tip. A single point yields zero and falls
        // back to the source normal, then to up.
        const glm::vec3 along = strand[std::min(i + 1, last)].position - strand[i > 0 ? i - 1 : 0].position;
        node.tangent = glm::length(along) > 1e-12f          ? glm::normalize(along)
                       : glm::length(sourceNormal) > 1e-12f ? glm::normalize(sourceNormal)
                                                            : glm::vec3(0.0f, 1.0f, 0.0f);
        const glm::vec3 side = across(node.tangent, camera_ - node.position);
        // Unit length and turned towards the camera: tangent (0, 1, 0) with the camera along (0,
        // 0, 1) gives side (1, 0, 0) and normal (0, 0, 1).
        const glm::vec3 stripNormal = glm::cross(side, node.tangent);
        const glm::vec3 blended = glm::mix(sourceNormal, stripNormal, normalPercent_);
        // Unskinned strands have a zero source normal, so at percentage 0 the blend vanishes and
        // the strip normal is used.
        node.normal = glm::length(blended) > 1e-6f ? glm::normalize(blended) : stripNormal;

        MeshBufferData vertex;
        vertex.normals = node.normal;
        vertex.tangents = glm::vec4(side, 1.0f);
        // The point's own colour overrides the coat's; zero leaves the coat's.
        const std::size_t point = firstNode + i;
        vertex.colors = point < colors_.size() ? colors_[point] : glm::vec4(0.0f);
        vertex.uv1 = {ATLAS_U, ATLAS_V_LENGTH * node.strandPosition};
        vertex.uv3 = points_[point].uv;
        const glm::vec3 offset = side * node.halfWidth;
        // Point 7 owns vertices 14 and 15, which fit because `bind` halved the vertex count.
        const std::size_t index = 2 * point;
        vertex.vertices = node.position - offset;
        vertex.uv2 = {0.0f, node.strandPosition};
        vertices_.write(index, vertex);
        // The record is reused for the other edge; only the position and uv2 differ.
        vertex.vertices = node.position + offset;
        vertex.uv2 = {1.0f, node.strandPosition};
        vertices_.write(index + 1, vertex);
    }
}

} // namespace PlumoGroomingTool
