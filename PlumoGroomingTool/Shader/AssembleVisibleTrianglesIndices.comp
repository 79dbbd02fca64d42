// "AssembleVisibleTrianglesIndices" of "CullingComputeShader" (AssembleVisibleTrianglesIndicesKernel): the
// index list of the appended visible triangles, in their order.

#include "FurRecords.glsl"

layout(std430) writeonly buffer meshIndexBuffer { uint indices[]; };
layout(std430) readonly buffer visibleTrianglesRead { TriangleRecord visible[]; };
uniform int numberOfVisibleTriangles;

void main() {
    const uint count =
        min(uint(max(numberOfVisibleTriangles, 0)), min(uint(visible.length()), uint(indices.length()) / 3u));
    const uint i = gl_GlobalInvocationID.x;
    if (i >= count) {
        return;
    }
    for (uint k = 0u; k < 3u; ++k) {
        indices[i * 3u + k] = visible[i].indices[k];
    }
}
