// "FinalizeSignedDistanceField" of "SDFColliderCompute" (FinalizeSignedDistanceFieldKernel): every cell into
// its signed distance (negative inside): the exact distance within the band around the triangles, beyond it
// the distance transform's. One invocation per cell. On this device the transform's estimate is required.

layout(std430) buffer g_SignedDistanceField { uint fieldCells[]; };
layout(std430) readonly buffer g_DistanceEstimate { float estimate[]; };

#include "SignedDistanceGrid.glsl"

void main() {
    const uint i = gl_GlobalInvocationID.x;
    if (i >= gridCellsWithin(min(uint(fieldCells.length()), uint(estimate.length())))) {
        return;
    }
    const uint cell = fieldCells[i];
    float distance = cellIsReached(cell) ? cellDistance(cell) : FLOAT_MAX;
    if (distance > float(BAND_CELLS) * g_CellSize) {
        distance = min(distance, sqrt(estimate[i]));
    }
    fieldCells[i] = floatBitsToUint(cellIsInside(cell) ? -distance : distance);
}
