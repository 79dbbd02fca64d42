/*
 * Converts strands between their CPU form and the packed GPU record, and uploads whole arrays of
 * them. The two conversions are inverse to each other: the scale travels on a matrix diagonal, and
 * the other fields are copied as they are.
 */
#include "PlumoGroomingTool/runtime/HairStrandStruct.h"

#include "PlumoGroomingTool/runtime/HairStrand.h"

#include <algorithm>

namespace PlumoGroomingTool {

HairStrand HairStrandStruct::convertToObject() const {
    HairStrand strand;
    strand.bend = bend;
    // A diagonal of (2, 1, 3, 1) gives the scale (2, 1, 3); the fourth element is dropped.
    strand.scaleMatrix = {scaleMatrix[0][0], scaleMatrix[1][1], scaleMatrix[2][2]};
    strand.rootAndOrientationMatrix = rootAndOrientationMatrix;
    strand.uv = uv;
    strand.uvOffset = uvOffset;
    strand.triangles = triangles;
    strand.barycentricCoordinates = barycentricCoordinates;
    strand.windContribution = windContribution;
    strand.clumpIndices = clumpIndices;
    strand.clumpMask = clumpMask;
    strand.twist = twist;
    strand.overrideColor = overrideColor;
    return strand;
}

engine::ComputeBuffer HairStrandStruct::createBuffer(const std::vector<HairStrand>& strands) {
    if (strands.empty()) {
        return {};
    }
    // Sized up front because `transform` writes through the iterator and does not grow the vector.
    std::vector<HairStrandStruct> records(strands.size());
    std::ranges::transform(strands, records.begin(), &HairStrand::convertToStruct);
    // Ten strands make 10 records of 228 bytes, 2280 bytes in all.
    engine::ComputeBuffer buffer(records.size(), size());
    buffer.setData(records);
    return buffer;
}

} // namespace PlumoGroomingTool
