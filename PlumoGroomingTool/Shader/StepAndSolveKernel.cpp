/*
 * Steps the hair strands of one layer and rebuilds their two-vertex-wide cards in the fur mesh.
 * bind clamps the counts to the bound buffers and splits the layer into batches of guide strands,
 * each guide standing for itself and the strands up to the next guide. execute and executeRange
 * map thread ids to the same batches, and both end in solveBatch. There the guides are solved
 * first, then their followers, and the side vectors both leave behind are turned into vertices and
 * card bounds last.
 */
#include "PlumoGroomingTool/Shader/StepAndSolveKernel.h"

#include "PlumoGroomingTool/Shader/VerletLaneSolver.h"
#include "PlumoGroomingTool/Shader/VerletProperty.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>
#include <vector>

namespace PlumoGroomingTool {

namespace {

// Negative counts become 0; cast directly, they would wrap to huge sizes and defeat the range
// checks.
std::size_t nonNegative(int value) {
    return static_cast<std::size_t>(std::max(value, 0));
}

} // namespace

StepAndSolveKernel::StepAndSolveKernel()
    : ComputeKernel(std::string(VerletProperty::STEP_AND_SOLVE_KERNEL), {CSThread::GROUP_SIZE, 1, 1}) {
    enableRanges();
}

void StepAndSolveKernel::bind(engine::KernelBindings& bindings) {
    nodes_ = bindings.buffer<VerletNode>(VerletProperty::VERLET_NODES);
    rest_ = bindings.buffer<const VerletRestPosition>(VerletProperty::REST_POSITIONS);
    vertices_ =
        FurVertexView(bindings, ShaderID::FUR_MESH_BUFFER, bindings.getInt(ShaderID::FUR_MESH_BUFFER_STRIDE));
    bounds_ = bindings.hasBuffer(ShaderID::CARD_BOUNDS) ? bindings.buffer<CardBound>(ShaderID::CARD_BOUNDS)
                                                        : std::span<CardBound>{};
    // The smallest of the requested count and what each buffer holds, so one limit covers them
    // all. Each node owns two vertices, hence the half.
    nodeCount_ = std::min({nonNegative(bindings.getInt(VerletProperty::VERLET_NODES_COUNT)), nodes_.size(),
                           rest_.size(), vertices_.count() / 2});
    // Counts in nodes here: solveBatch adds it to node indices and doubles the sum to reach
    // vertices.
    layerStart_ = nonNegative(bindings.getInt(ShaderID::LAYER_VERTEX_START_INDEX));
    strands_ = nonNegative(bindings.getInt(VerletProperty::LAYER_STRANDS_COUNT));
    strandPoints_ = nonNegative(bindings.getInt(VerletProperty::STRAND_POINTS_COUNT));
    const std::size_t threadsPerStrand =
        std::max<std::size_t>(nonNegative(bindings.getInt(VerletProperty::NEAREST_POW)), 1);
    guideStride_ = std::max<std::size_t>(nonNegative(bindings.getInt(VerletProperty::GUIDE_STRIDE)), 1);
    // Rounded up, so a last, shorter group still has a guide: 10 strands with a stride of 4 give
    // guides 0, 4 and 8. Strands without points give no guides and so no batches, which keeps
    // solveBatch from dividing by a zero stride.
    guides_ = strandPoints_ == 0 ? 0 : (strands_ + guideStride_ - 1) / guideStride_;
    batches_ = (guides_ + STRANDS_PER_INVOCATION - 1) / STRANDS_PER_INVOCATION;
    // The batches are spread evenly over the dispatch, so every thread group carries its share of the work.
    batchSpacing_ =
        std::max<std::size_t>(strands_ * threadsPerStrand / std::max<std::size_t>(batches_, 1), 1);
    camera_ = glm::vec3(bindings.getVector(VerletProperty::WORLD_SPACE_CAMERA_POS));
    normalPercent_ =
        std::clamp(bindings.getFloat(ShaderID::SOURCE_MESH_NORMAL_TO_STRAND_NORMAL_PERCENT), 0.0f, 1.0f);

    solver_ = VerletStrandSolver::fromBindings(bindings, field_);
}

// Only threads at multiples of the spacing do work. With 100 strands, 2 threads per strand and 4
// batches the spacing is 50, so threads 0, 50, 100 and 150 each solve a batch.
void StepAndSolveKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t t = thread.dispatchThreadId.x;
    if (t % batchSpacing_ == 0 && t / batchSpacing_ < batches_) {
        solveBatch(t / batchSpacing_);
    }
}

void StepAndSolveKernel::executeRange(std::uint32_t first, std::uint32_t last) const {
    // The batches whose invocations lie in [first, last), without visiting the empty ones.
    const std::size_t end = std::min<std::size_t>((last + batchSpacing_ - 1) / batchSpacing_, batches_);
    // Both ends round up, so adjoining ranges neither repeat nor miss a batch. With a spacing of
    // 50, the range [60, 160) runs batches 2 and 3, those of threads 100 and 150.
    for (std::size_t batch = (first + batchSpacing_ - 1) / batchSpacing_; batch < end; ++batch) {
        solveBatch(batch);
    }
}

void StepAndSolveKernel::solveBatch(std::size_t batch) const {
    const std::size_t firstGuide = batch * STRANDS_PER_INVOCATION;
    // Nodes from one guide to the next. With 100 nodes, a layer start of 0, 8 points and a stride
    // of 16, the guides that fit number (100 - 8) / 16 + 1 = 6, the last one ending at node 88.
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
    // The followers' nodes, rest shapes and vertices start loading while the guides are stepped.
    const std::size_t batchNodes = std::min((guideEnd - firstGuide) * strandStride, nodeCount_ - firstNode);
    vertices_.prefetch(2 * firstNode, 2 * batchNodes);
    for (std::size_t i = 0; i < batchNodes; ++i) {
        __builtin_prefetch(&nodes_[firstNode + i], 1, 2);
        if (i % 2 == 0) {
            __builtin_prefetch(&rest_[firstNode + i], 0, 2);
        }
    }
    // The card directions of the strand `behind` places after guide k at
    // sides[(behind × STRANDS_PER_INVOCATION + k) × strandPoints_ + i].
    const std::size_t sidesPerPlace = STRANDS_PER_INVOCATION * strandPoints_;
    thread_local std::vector<glm::vec3> sides;
    sides.resize(guideStride_ * sidesPerPlace);
    thread_local std::vector<std::size_t> strandsAt; // strands stepped at each place behind the guides
    // Cleared for each batch because the vector outlives the call and the follower loop may stop
    // early; places it does not reach must read as 0.
    strandsAt.assign(guideStride_, 0);
    const VerletLaneSolver::Cards guideCards{camera_, normalPercent_, sides.data()};
    VerletLaneSolver::solve(solver_, nodes_.data() + firstNode, rest_.data() + firstNode, strandPoints_,
                            strandStride, guideEnd - firstGuide, &guideCards);
    strandsAt[0] = guideEnd - firstGuide;
    // The k − 1 strands after each guide, one lane batch per place behind it.
    for (std::size_t behind = 1; behind < guideStride_; ++behind) {
        std::size_t followers = 0;
        // Counts the guides that have a strand at this place, within both the layer and the node
        // buffer. For 10 strands and a stride of 4, place 1 has strands 1, 5 and 9, but place 2
        // only 2 and 6.
        while (firstGuide + followers < guideEnd &&
               (firstGuide + followers) * guideStride_ + behind < strands_ &&
               layerStart_ + ((firstGuide + followers) * guideStride_ + behind + 1) * strandPoints_ <=
                   nodeCount_) {
            ++followers;
        }
        // Places further behind have higher strand indices, so they would be empty too.
        if (followers == 0) {
            break;
        }
        const VerletLaneSolver::Cards cards{camera_, normalPercent_, sides.data() + behind * sidesPerPlace};
        VerletLaneSolver::follow(solver_, nodes_.data() + firstNode, rest_.data() + firstNode, strandPoints_,
                                 strandStride, behind * strandPoints_, followers, &cards);
        strandsAt[behind] = followers;
    }
    // The cards in the order of their vertices, so the writes stream through the fur mesh.
    for (std::size_t k = 0; k < strandsAt[0]; ++k) {
        // strandsAt never grows with the place, so the first place lacking strand k ends the
        // group.
        for (std::size_t behind = 0; behind < guideStride_ && k < strandsAt[behind]; ++behind) {
            const std::size_t first = firstNode + k * strandStride + behind * strandPoints_;
            const glm::vec3* strandSides = sides.data() + behind * sidesPerPlace + k * strandPoints_;
            CardBoundBuilder bound;
            for (std::size_t i = 0; i < strandPoints_; ++i) {
                writeCardRow(nodes_[first + i], strandSides[i], first + i, bound);
            }
            // When no card bounds are bound the span is empty, so the slot test fails and nothing
            // is written.
            if (const std::size_t slot = CardBound::slotOf(2 * first); slot < bounds_.size()) {
                bounds_[slot] = bound.bound();
            }
        }
    }
}

// Places the node's two vertices half a width to either side, and grows the strand's bound by
// both. Node 10 at x = 2 with side (1, 0, 0) and half width 0.5 puts vertex 20 at x = 1.5 and
// vertex 21 at x = 2.5.
void StepAndSolveKernel::writeCardRow(const VerletNode& node, const glm::vec3& side, std::size_t index,
                                      CardBoundBuilder& bound) const {
    const std::size_t vertex = 2 * index;
    const glm::vec3 offset = side * node.halfWidth;
    bound.add(node.position - offset);
    bound.add(node.position + offset);
    vertices_.setSurface(vertex, node.position - offset, node.normal, glm::vec4(side, 1.0f));
    vertices_.setSurface(vertex + 1, node.position + offset, node.normal, glm::vec4(side, 1.0f));
}

} // namespace PlumoGroomingTool
