// "AssembleIndices" of "CullingComputeShader" (AssembleIndicesKernel): the index list of the visible
// triangles in the sorted order of "Keys".

#include "FurRecords.glsl"

layout(std430) writeonly buffer meshIndexBuffer { uint indices[]; };
layout(std430) readonly buffer triangles { TriangleRecord records[]; };
layout(std430) readonly buffer Keys { uint keys[]; };
uniform int numberOfVisibleTriangles;

void main() {
    const uint count =
        min(uint(max(numberOfVisibleTriangles, 0)), min(uint(keys.length()), uint(indices.length()) / 3u));
    const uint i = gl_GlobalInvocationID.x;
    if (i >= count || keys[i] >= uint(records.length())) {
        return;
    }
    const TriangleRecord triangle = records[keys[i]];
    for (uint k = 0u; k < 3u; ++k) {
        indices[i * 3u + k] = triangle.indices[k];
    }
}
