#include "PlumoGroomingTool/Shader/StepAndSolveKernel.h"

#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/VerletLaneSolver.h"
#include "PlumoGroomingTool/Shader/VerletProperty.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>

namespace PlumoGroomingTool {

namespace {

std::size_t nonNegative(int value) {
    return static_cast<std::size_t>(std::max(value, 0));
}

/// A unit vector across `along` (unit), as close to `hint` as possible; any perpendicular when `hint` runs
/// along it.
glm::vec3 across(const glm::vec3& along, const glm::vec3& hint) {
    for (const glm::vec3& candidate : {hint, glm::vec3(0, 1, 0), glm::vec3(1, 0, 0)}) {
        const glm::vec3 side = glm::cross(along, candidate);
        if (glm::length(side) > 1e-6f) {
            return glm::normalize(side);
        }
    }
    return {1.0f, 0.0f, 0.0f};
}

} // namespace

StepAndSolveKernel::StepAndSolveKernel()
    : ComputeKernel(std::string(VerletProperty::STEP_AND_SOLVE_KERNEL), {CSThread::GROUP_SIZE, 1, 1}) {}

void StepAndSolveKernel::bind(engine::KernelBindings& bindings) {
    nodes_ = bindings.buffer<VerletNode>(VerletProperty::VERLET_NODES);
    rest_ = bindings.buffer<const VerletRestPosition>(VerletProperty::REST_POSITIONS);
    vertices_ =
        FurVertexView(bindings, ShaderID::FUR_MESH_BUFFER, bindings.getInt(ShaderID::FUR_MESH_BUFFER_STRIDE));
    nodeCount_ = std::min({nonNegative(bindings.getInt(VerletProperty::VERLET_NODES_COUNT)), nodes_.size(),
                           rest_.size(), vertices_.count() / 2});
    layerStart_ = nonNegative(bindings.getInt(ShaderID::LAYER_VERTEX_START_INDEX));
    strands_ = nonNegative(bindings.getInt(VerletProperty::LAYER_STRANDS_COUNT));
    strandPoints_ = nonNegative(bindings.getInt(VerletProperty::STRAND_POINTS_COUNT));
    const std::size_t threadsPerStrand =
        std::max<std::size_t>(nonNegative(bindings.getInt(VerletProperty::NEAREST_POW)), 1);
    guideStride_ = std::max<std::size_t>(nonNegative(bindings.getInt(VerletProperty::GUIDE_STRIDE)), 1);
    guides_ = strandPoints_ == 0 ? 0 : (strands_ + guideStride_ - 1) / guideStride_;
    batches_ = (guides_ + STRANDS_PER_INVOCATION - 1) / STRANDS_PER_INVOCATION;
    // The batches are spread evenly over the dispatch, so every thread group carries its share of the work.
    batchSpacing_ =
        std::max<std::size_t>(strands_ * threadsPerStrand / std::max<std::size_t>(batches_, 1), 1);
    camera_ = glm::vec3(bindings.getVector(VerletProperty::WORLD_SPACE_CAMERA_POS));
    normalPercent_ =
        std::clamp(bindings.getFloat(ShaderID::SOURCE_MESH_NORMAL_TO_STRAND_NORMAL_PERCENT), 0.0f, 1.0f);

    solver_.gravity = glm::vec3(bindings.getVector(VerletProperty::GRAVITY));
    solver_.decay = bindings.getFloat(VerletProperty::DECAY);
    solver_.deltaTime = std::max(bindings.getFloat(ShaderID::DELTA_TIME), 0.0f);
    solver_.iterations = std::max(bindings.getInt(VerletProperty::SOLVER_ITERATIONS), 0);
    solver_.stepSize = bindings.getFloat(VerletProperty::STEP_SIZE);
    solver_.stiffnessRoot = bindings.getFloat(VerletProperty::SHAPE_CONSTRAINT_ROOT);
    solver_.stiffnessTip = bindings.getFloat(VerletProperty::SHAPE_CONSTRAINT_TIP);
    solver_.fixedNodes = bindings.getInt(VerletProperty::NUMBER_OF_FIXED_NODES_IN_STRAND);
    solver_.wind = {
        glm::vec3(bindings.getVector(ShaderID::WIND_DIRECTION)), bindings.getFloat(ShaderID::WIND_STRENGTH),
        bindings.getFloat(ShaderID::WIND_GUST), bindings.getFloat(ShaderID::TIME),
        bindings.hasTexture(ShaderID::WIND_DISTORTION_MAP) ? bindings.texture(ShaderID::WIND_DISTORTION_MAP)
                                                           : nullptr};
    solver_.margin = bindings.getFloat(SDFColliderProperty::COLLISION_MARGIN);
    solver_.forwardCollision = bindings.isKeywordEnabled(VerletProperty::USE_FORWARD_COLLISION);
    solver_.colliders = {};
    if (bindings.isKeywordEnabled(ShaderID::HAS_COLLIDERS)) {
        const auto colliders = bindings.buffer<const ColliderStruct>(ShaderID::COLLIDER_BUFFER);
        solver_.colliders = colliders.first(
            std::min(nonNegative(bindings.getInt(ShaderID::COLLIDERS_COUNT)), colliders.size()));
    }
    // A source mesh whose field could not be built leaves the field unbound: the step goes on without it.
    field_ = bindings.isKeywordEnabled(VerletProperty::COLLIDE_WITH_SOURCE_MESH) &&
                     bindings.hasBuffer(SDFColliderProperty::SIGNED_DISTANCE_FIELD_READ_ONLY)
                 ? SignedDistanceFieldSampler(bindings, SDFColliderProperty::SIGNED_DISTANCE_FIELD_READ_ONLY)
                 : SignedDistanceFieldSampler();
    solver_.field = field_.isValid() ? &field_ : nullptr;
}

void StepAndSolveKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t t = thread.dispatchThreadId.x;
    if (t % batchSpacing_ != 0 || t / batchSpacing_ >= batches_) {
        return;
    }
    const std::size_t firstGuide = t / batchSpacing_ * STRANDS_PER_INVOCATION;
    const std::size_t strandStride = guideStride_ * strandPoints_;
    // Guides whose nodes all lie inside the node buffer.
    const std::size_t available = nodeCount_ >= layerStart_ + strandPoints_
                                      ? (nodeCount_ - layerStart_ - strandPoints_) / strandStride + 1
                                      : 0;
    const std::size_t guideEnd = std::min({firstGuide + STRANDS_PER_INVOCATION, guides_, available});
    if (guideEnd <= firstGuide) {
        return;
    }
    const std::size_t firstNode = layerStart_ + firstGuide * strandStride;
    VerletLaneSolver::solve(solver_, nodes_.data() + firstNode, rest_.data() + firstNode, strandPoints_,
                            strandStride, guideEnd - firstGuide);
    for (std::size_t guide = firstGuide; guide < guideEnd; ++guide) {
        const std::size_t strand = guide * guideStride_;
        const std::size_t first = layerStart_ + strand * strandPoints_;
        const std::span<VerletNode> nodes = nodes_.subspan(first, strandPoints_);
        const std::span<const VerletRestPosition> rest = rest_.subspan(first, strandPoints_);
        writeVertices(nodes, rest, first);
        const std::size_t followersEnd = std::min(strand + guideStride_, strands_);
        for (std::size_t follower = strand + 1; follower < followersEnd; ++follower) {
            const std::size_t own = layerStart_ + follower * strandPoints_;
            if (own + strandPoints_ > nodeCount_) {
                return;
            }
            const std::span<VerletNode> followerNodes = nodes_.subspan(own, strandPoints_);
            const std::span<const VerletRestPosition> followerRest = rest_.subspan(own, strandPoints_);
            solver_.follow(followerNodes, followerRest, nodes, rest);
            writeVertices(followerNodes, followerRest, own);
        }
    }
}

void StepAndSolveKernel::writeVertices(std::span<VerletNode> strand, std::span<const VerletRestPosition> rest,
                                       std::size_t firstNode) const {
    const std::size_t last = strand.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        VerletNode& node = strand[i];
        const glm::vec3 sourceNormal = rest[i].sourceNormal;
        const glm::vec3 along = strand[std::min(i + 1, last)].position - strand[i > 0 ? i - 1 : 0].position;
        node.tangent = glm::length(along) > 1e-12f          ? glm::normalize(along)
                       : glm::length(sourceNormal) > 1e-12f ? glm::normalize(sourceNormal)
                                                            : glm::vec3(0.0f, 1.0f, 0.0f);
        const glm::vec3 side = across(node.tangent, camera_ - node.position);
        const glm::vec3 strandNormal = glm::cross(side, node.tangent);
        const glm::vec3 blended = glm::mix(sourceNormal, strandNormal, normalPercent_);
        node.normal = glm::length(blended) > 1e-6f ? glm::normalize(blended) : strandNormal;

        const std::size_t vertex = 2 * (firstNode + i);
        const glm::vec3 offset = side * node.halfWidth;
        vertices_.setPosition(vertex, node.position - offset);
        vertices_.setPosition(vertex + 1, node.position + offset);
        for (std::size_t column : {vertex, vertex + 1}) {
            vertices_.setNormal(column, node.normal);
            vertices_.setTangent(column, glm::vec4(side, 1.0f));
        }
    }
}

} // namespace PlumoGroomingTool
