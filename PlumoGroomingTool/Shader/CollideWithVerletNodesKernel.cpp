/*
 * Pushes the free nodes of a Verlet simulation out of a signed distance field and drags their fur
 * vertices along. The bind step caches the views, limits and settings that the threads read, so it
 * has to run before them. Each thread writes only its own node and that node's vertices, so the
 * threads need no locking.
 */
#include "PlumoGroomingTool/Shader/CollideWithVerletNodesKernel.h"

#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/VerletProperty.h"
#include "PlumoGroomingTool/Shader/VerletStrandSolver.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>

namespace PlumoGroomingTool {

CollideWithVerletNodesKernel::CollideWithVerletNodesKernel()
    : ComputeKernel(std::string(SDFColliderProperty::COLLIDE_KERNEL), {CSThread::GROUP_SIZE_LARGE, 1, 1}) {}

void CollideWithVerletNodesKernel::bind(engine::KernelBindings& bindings) {
    nodes_ = bindings.buffer<VerletNode>(VerletProperty::VERLET_NODES);
    vertices_ =
        FurVertexView(bindings, ShaderID::FUR_MESH_BUFFER, bindings.getInt(ShaderID::FUR_MESH_BUFFER_STRIDE));
    field_ = SignedDistanceFieldSampler(bindings, SDFColliderProperty::SIGNED_DISTANCE_FIELD_READ_ONLY);
    // A negative count becomes 0 before the cast, since -1 would wrap to a huge unsigned value.
    count_ =
        std::min(static_cast<std::size_t>(std::max(bindings.getInt(SDFColliderProperty::NODES_COUNT), 0)),
                 nodes_.size());
    margin_ = bindings.getFloat(SDFColliderProperty::COLLISION_MARGIN);
    forward_ = bindings.isKeywordEnabled(VerletProperty::USE_FORWARD_COLLISION);
}

void CollideWithVerletNodesKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t i = thread.dispatchThreadId.x;
    // The index test must come before the node is read, because the last thread group can run past
    // the count.
    if (!field_.isValid() || i >= count_ || nodes_[i].pinned != 0.0f) {
        return;
    }
    const glm::vec3 push = field_.pushOut(nodes_[i].position, margin_);
    if (push == glm::vec3(0.0f)) {
        return;
    }
    VerletStrandSolver::applyPush(nodes_[i], push, forward_);
    // Node 5 moves vertices 10 and 11; with 11 vertices in all, the loop ends at 11 and only
    // vertex 10 moves.
    for (std::size_t vertex = 2 * i; vertex < std::min(2 * i + 2, vertices_.count()); ++vertex) {
        vertices_.setPosition(vertex, vertices_.position(vertex) + push);
    }
}

} // namespace PlumoGroomingTool
