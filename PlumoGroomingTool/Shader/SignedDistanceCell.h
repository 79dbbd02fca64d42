#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>

namespace PlumoGroomingTool {

/// The 32-bit value of one distance-field cell while the field is built, and the distances it holds after.
///
/// While building, a cell holds the bits of its smallest unsigned distance to a triangle with the lowest bit
/// replaced by an inside parity: the bits of non-negative floats grow with their value, so the smallest
/// distance is an unsigned minimum of the values without the parity bit. Every triangle above the cell's
/// centre (along +y) flips the parity, so an odd count marks the inside of a closed mesh. Finalising turns a
/// cell into its signed distance as a float (negative inside), clamped to the band of cells around the
/// triangles where distances are computed.
struct SignedDistanceCell {
    /// Cells around each triangle's bounds whose distance to the triangle is computed.
    static constexpr int BAND_CELLS = 3;
    /// The parity bit.
    static constexpr std::uint32_t INSIDE_BIT = 1u;
    /// A cell no triangle came near, outside.
    static constexpr std::uint32_t FAR = std::bit_cast<std::uint32_t>(FLT_MAX) & ~INSIDE_BIT;

    /// The distance bits of a non-negative distance, without the parity bit.
    static std::uint32_t distanceBits(float distance) {
        return std::bit_cast<std::uint32_t>(distance) & ~INSIDE_BIT;
    }
    /// The unsigned distance of a cell being built.
    static float distance(std::uint32_t cell) { return std::bit_cast<float>(cell & ~INSIDE_BIT); }
    /// Whether a cell being built is marked inside the mesh.
    static bool isInside(std::uint32_t cell) { return (cell & INSIDE_BIT) != 0; }
};

} // namespace PlumoGroomingTool
