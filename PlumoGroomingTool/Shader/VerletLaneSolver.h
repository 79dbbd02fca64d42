#pragma once

#include "PlumoGroomingTool/Shader/VerletStrandSolver.h"

#include <cstddef>

namespace PlumoGroomingTool {

/// The step of `VerletStrandSolver` for many strands at once, with explicit SIMD: the strands of a batch
/// are the lanes of the vectors (structure of arrays, one vector per node and coordinate), so every node
/// runs the same instructions for all of them. The widest instruction set of the running CPU is chosen at
/// run time (AVX-512, AVX2, SSE4, NEON, ...).
///
/// Per-strand values that stay the same through the iterations (rest lengths, rest segments, the shape
/// pull of each node, the wind) are computed once per step; the colliders and the distance field are tested
/// inline, all lanes at once. The results match `VerletStrandSolver::solve` to float rounding (the push
/// direction is the collision normal instead of the normalised push).
class VerletLaneSolver {
public:
    /// Strands of one batch at most.
    static constexpr std::size_t MAX_STRANDS = 16;

    /// How the cards of the stepped strands are turned, and where the directions across them go.
    struct Cards {
        /// Position the cards face.
        glm::vec3 camera{0.0f};
        /// Share of the strand's own normal (facing the camera) in the normal, against the source normal.
        float normalPercent = 0.0f;
        /// Receives, for node i of strand k, the unit direction across the card at
        /// `sides[k × strandPoints + i]`.
        glm::vec3* sides = nullptr;
    };

    /// Steps `strands` (at most `MAX_STRANDS`) strands of `strandPoints` nodes each with the values of
    /// `solver`. Strand k starts at node k × `strandStride` of `nodes` and `rest`. With `cards`, also sets
    /// each node's `tangent` (along the strand) and `normal` and the direction across its card, as
    /// "StepAndSolve" lays the card vertices.
    static void solve(const VerletStrandSolver& solver, VerletNode* nodes, const VerletRestPosition* rest,
                      std::size_t strandPoints, std::size_t strandStride, std::size_t strands,
                      const Cards* cards = nullptr);
    /// `VerletStrandSolver::follow` for `strands` (at most `MAX_STRANDS`) follower strands of
    /// `strandPoints` nodes: follower k starts at node k × `strandStride` + `followerOffset`, its (stepped)
    /// guide at node k × `strandStride`. With `cards`, also sets the followers' card frames as `solve` does.
    static void follow(const VerletStrandSolver& solver, VerletNode* nodes, const VerletRestPosition* rest,
                       std::size_t strandPoints, std::size_t strandStride, std::size_t followerOffset,
                       std::size_t strands, const Cards* cards = nullptr);
};

} // namespace PlumoGroomingTool
