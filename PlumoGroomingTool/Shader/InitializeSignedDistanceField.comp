// "InitializeSignedDistanceField" of "SDFColliderCompute" (InitializeSignedDistanceFieldKernel): every cell
// of the grid far and outside. One invocation per cell.

layout(std430) writeonly buffer g_SignedDistanceField { uint fieldCells[]; };

#include "SignedDistanceGrid.glsl"

void main() {
    const uint i = gl_GlobalInvocationID.x;
    if (i < gridCellsWithin(uint(fieldCells.length()))) {
        fieldCells[i] = FAR_CELL;
    }
}
