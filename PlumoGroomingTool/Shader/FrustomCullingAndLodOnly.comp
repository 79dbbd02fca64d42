// "FrustomCullingAndLodOnly" of "CullingComputeShader" (FrustumCullingAndLodOnlyKernel): the index list
// with every culled triangle collapsed onto its first vertex.

#include "FurRecords.glsl"

layout(std430) readonly buffer furMeshBuffer { float furWords[]; };
layout(std430) writeonly buffer meshIndexBuffer { uint indices[]; };
layout(std430) readonly buffer triangles { TriangleRecord records[]; };
uniform int trianglesCount;

#include "TriangleCuller.glsl"

void main() {
    const uint count =
        min(uint(max(trianglesCount, 0)), min(uint(records.length()), uint(indices.length()) / 3u));
    const uint t = gl_GlobalInvocationID.x;
    if (t >= count) {
        return;
    }
    const TriangleRecord triangle = records[t];
    vec3 positions[3];
    vec4 clip[3];
    const bool shown = keepsStrand(triangle.strand) && corners(triangle, positions, clip) &&
                       (isFrustumCullingEnabled != 1 || !outsideFrustum(clip));
    for (uint k = 0u; k < 3u; ++k) {
        indices[t * 3u + k] = shown ? triangle.indices[k] : triangle.indices[0];
    }
}
