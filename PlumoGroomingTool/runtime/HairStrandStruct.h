#pragma once

#include "engine/gpu/ComputeBuffer.h"

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <type_traits>
#include <vector>

namespace PlumoGroomingTool {

class HairStrand;

/// The kernel record of one strand or clump guide: 228 bytes, little-endian, no gaps. Matrices are
/// column-major (element (row r, column c) is float 4c + r).
struct HairStrandStruct {
    /// `HairStrand::bend`.
    glm::vec4 bend;
    /// Diagonal (scale.x, scale.y, scale.z, 1), every other element 0.
    glm::mat4 scaleMatrix;
    /// `HairStrand::rootAndOrientationMatrix`.
    glm::mat4 rootAndOrientationMatrix;
    /// `HairStrand::uv`.
    glm::vec2 uv;
    /// `HairStrand::uvOffset`.
    glm::vec2 uvOffset;
    /// The root triangle's three source-mesh vertex indices, as floats.
    glm::vec3 triangles;
    /// `HairStrand::barycentricCoordinates`.
    glm::vec3 barycentricCoordinates;
    /// `HairStrand::windContribution`.
    float windContribution;
    /// `HairStrand::clumpIndices`.
    std::int32_t clumpIndices;
    /// `HairStrand::clumpMask`.
    float clumpMask;
    /// `HairStrand::twist`.
    glm::vec4 twist;
    /// `HairStrand::overrideColor`.
    glm::vec4 overrideColor;

    /// The record stride of every strand and clump buffer.
    static constexpr int size() { return 228; }
    /// The strand this record holds; the scale is taken from the matrix diagonal.
    HairStrand convertToObject() const;
    /// A buffer of the records of `strands`, in order, with stride 228 (none for no strands).
    static engine::ComputeBuffer createBuffer(const std::vector<HairStrand>& strands);
};

static_assert(sizeof(HairStrandStruct) == HairStrandStruct::size());
static_assert(std::is_standard_layout_v<HairStrandStruct> && std::is_trivially_copyable_v<HairStrandStruct>);
static_assert(offsetof(HairStrandStruct, bend) == 0);
static_assert(offsetof(HairStrandStruct, scaleMatrix) == 16);
static_assert(offsetof(HairStrandStruct, rootAndOrientationMatrix) == 80);
static_assert(offsetof(HairStrandStruct, uv) == 144);
static_assert(offsetof(HairStrandStruct, uvOffset) == 152);
static_assert(offsetof(HairStrandStruct, triangles) == 160);
static_assert(offsetof(HairStrandStruct, barycentricCoordinates) == 172);
static_assert(offsetof(HairStrandStruct, windContribution) == 184);
static_assert(offsetof(HairStrandStruct, clumpIndices) == 188);
static_assert(offsetof(HairStrandStruct, clumpMask) == 192);
static_assert(offsetof(HairStrandStruct, twist) == 196);
static_assert(offsetof(HairStrandStruct, overrideColor) == 212);

} // namespace PlumoGroomingTool
