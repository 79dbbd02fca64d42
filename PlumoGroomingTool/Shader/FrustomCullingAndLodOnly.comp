// "FrustomCullingAndLodOnly" of "CullingComputeShader" (FrustumCullingAndLodOnlyKernel): the index list
// with every culled triangle collapsed onto its first vertex; with card culling no fur vertex is read.

#include "FurRecords.glsl"

layout(std430) readonly buffer furMeshBuffer { float furWords[]; };
layout(std430) writeonly buffer meshIndexBuffer { uint indices[]; };
layout(std430) readonly buffer triangles { TriangleRecord records[]; };
layout(std430) readonly buffer cardBounds { CardBoundRecord bounds[]; };
layout(std430) readonly buffer triangleCards { uint cards[]; };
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
    bool shown = keepsStrand(triangle.strand);
    if (shown && cullsCards()) {
        const uint vertices = uint(furWords.length()) / uint(max(vertexBufferStride / 4, 1));
        for (int k = 0; k < 3; ++k) {
            shown = shown && triangle.indices[k] < vertices;
        }
        shown = shown && vertexBufferStride % 4 == 0 && vertexBufferStride >= 12 && !cardOutside(t);
    } else if (shown) {
        vec3 positions[3];
        vec4 clip[3];
        shown = corners(triangle, positions, clip) && (isFrustumCullingEnabled != 1 || !outsideFrustum(clip));
    }
    for (uint k = 0u; k < 3u; ++k) {
        indices[t * 3u + k] = shown ? triangle.indices[k] : triangle.indices[0];
    }
}
