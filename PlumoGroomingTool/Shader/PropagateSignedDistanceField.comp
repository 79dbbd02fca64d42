// "PropagateSignedDistanceField" of "SDFColliderCompute" (PropagateSignedDistanceFieldKernel): one pass of
// the separable Euclidean distance transform along "g_PropagationAxis", one invocation per grid row. The x
// pass seeds from the field's cells near the surface, the y and z passes read the pass before's estimate.
//
// Each cell takes the smallest (p - q)² + f[q] over its row (in cell units). The C++ class builds the lower
// envelope of the row's parabolas; here each cell scans outward from itself and stops once (p - q)² reaches
// the best value so far (f is never negative), which gives the same minimum without per-row scratch arrays,
// at a cost of about the cell's distance in cells.

layout(std430) readonly buffer g_SignedDistanceField { uint fieldCells[]; };
layout(std430) readonly buffer g_PreviousDistanceEstimate { float previous[]; };
layout(std430) writeonly buffer g_DistanceEstimate { float estimate[]; };

uniform int g_PropagationAxis;

#include "SignedDistanceGrid.glsl"

const float NONE = uintBitsToFloat(0x7f800000u); // no source: +infinity

uint first = 0u;
uint stride = 1u;
float perCell = 1.0;
float seedDistance = 0.0;

// The row's value at cell i, in squared cells.
float source(uint i) {
    const uint at = first + i * stride;
    if (g_PropagationAxis == 0) {
        const uint cell = fieldCells[at];
        const float distance = cellDistance(cell);
        return cellIsReached(cell) && distance <= seedDistance ? distance * distance * perCell : NONE;
    }
    return previous[at] * perCell;
}

void main() {
    const int axis = g_PropagationAxis;
    if (axis < 0 || axis > 2) {
        return;
    }
    const uint sourceCells = axis == 0 ? uint(fieldCells.length()) : uint(previous.length());
    const uint cells = gridCellsWithin(min(uint(estimate.length()), sourceCells));
    if (cells == 0u) {
        return;
    }
    const uint n = uint(gridCells(axis));
    const uint row = gl_GlobalInvocationID.x;
    if (row >= cells / n) {
        return;
    }
    const uint nx = uint(g_NumCellsX);
    const uint ny = uint(g_NumCellsY);
    if (axis == 0) {
        first = row * nx;
    } else if (axis == 1) {
        first = row % nx + row / nx * nx * ny;
        stride = nx;
    } else {
        first = row;
        stride = nx * ny;
    }
    perCell = 1.0 / (g_CellSize * g_CellSize);
    seedDistance = SEED_CELLS * g_CellSize;

    bool anySource = false;
    for (uint i = 0u; i < n && !anySource; ++i) {
        anySource = source(i) != NONE;
    }
    for (uint p = 0u; p < n; ++p) {
        float best = anySource ? source(p) : NONE;
        for (uint d = 1u; anySource && float(d * d) < best && (d <= p || p + d < n); ++d) {
            const float d2 = float(d * d);
            if (d <= p) {
                best = min(best, d2 + source(p - d));
            }
            if (p + d < n) {
                best = min(best, d2 + source(p + d));
            }
        }
        estimate[first + p * stride] = best / perCell;
    }
}
