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

    /// Steps `strands` (at most `MAX_STRANDS`) strands of `strandPoints` nodes each with the values of
    /// `solver`. Strand k starts at node k × `strandStride` of `nodes` and `rest`.
    static void solve(const VerletStrandSolver& solver, VerletNode* nodes, const VerletRestPosition* rest,
                      std::size_t strandPoints, std::size_t strandStride, std::size_t strands);
};

} // namespace PlumoGroomingTool
