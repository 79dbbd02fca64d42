#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>

namespace PlumoGroomingTool {

/// The 32-bit value of one distance-field cell while the field is built, and the distances it holds after.
///
/// While building, a cell holds the bits of its smallest unsigned distance to a triangle with the two lowest
/// bits replaced by an inside parity and a "no triangle came near" flag: the bits of non-negative floats grow
/// with their value, so the smallest distance is an unsigned minimum of the values without the low bits.
/// Every triangle above the cell's centre (along +y) flips the parity, so an odd count marks the inside of a
/// closed mesh. Cells within the band around the triangles get exact distances; the others get theirs from
/// the cells the surface passes through, spread over the grid by a distance transform, so the field keeps
/// falling all the way into a mesh's interior. Finalising turns a cell into its signed distance as a float
/// (negative inside).
struct SignedDistanceCell {
    /// Cells around each triangle's bounds whose distance to the triangle is computed.
    static constexpr int BAND_CELLS = 3;
    /// Cells whose exact distance is at most this many cells seed the distance transform: every surface
    /// point lies within half a cell diagonal of such a cell's centre.
    static constexpr float SEED_CELLS = 1.0f;
    /// The parity bit.
    static constexpr std::uint32_t INSIDE_BIT = 1u;
    /// Set while no triangle came near the cell.
    static constexpr std::uint32_t UNREACHED_BIT = 2u;
    /// A cell no triangle came near, outside.
    static constexpr std::uint32_t FAR = (std::bit_cast<std::uint32_t>(FLT_MAX) & ~3u) | UNREACHED_BIT;

    /// The distance bits of a non-negative distance, without the low bits.
    static std::uint32_t distanceBits(float distance) { return std::bit_cast<std::uint32_t>(distance) & ~3u; }
    /// The unsigned distance of a cell being built.
    static float distance(std::uint32_t cell) { return std::bit_cast<float>(cell & ~3u); }
    /// Whether a cell being built is marked inside the mesh.
    static bool isInside(std::uint32_t cell) { return (cell & INSIDE_BIT) != 0; }
    /// Whether a triangle came near the cell.
    static bool isReached(std::uint32_t cell) { return (cell & UNREACHED_BIT) == 0; }
};

} // namespace PlumoGroomingTool
