// "DistanceAndVisibility" of "CullingComputeShader" (DistanceAndVisibilityKernel): each triangle's camera
// distance (-1 when culled); the visible ones are appended to "visibleTriangles".

#include "FurRecords.glsl"

layout(std430) readonly buffer furMeshBuffer { float furWords[]; };
layout(std430) buffer triangles { TriangleRecord records[]; };
layout(std430) writeonly buffer visibleTriangles { TriangleRecord visible[]; };
layout(std430) buffer visibleTriangles_counter { uint visibleCount; };
layout(std430) readonly buffer cardBounds { CardBoundRecord bounds[]; };
layout(std430) readonly buffer triangleCards { uint cards[]; };
uniform int trianglesCount;

#include "TriangleCuller.glsl"

void main() {
    const uint count = min(uint(max(trianglesCount, 0)), uint(records.length()));
    const uint t = gl_GlobalInvocationID.x;
    if (t >= count) {
        return;
    }
    TriangleRecord triangle = records[t];
    float d;
    const bool shown = testTriangle(t, triangle, d);
    triangle.distance = shown ? d : -1.0;
    records[t].distance = triangle.distance;
    if (shown) {
        const uint slot = atomicAdd(visibleCount, 1u);
        if (slot < uint(visible.length())) {
            visible[slot] = triangle;
        } else {
            atomicAdd(visibleCount, 0xffffffffu); // full: the slot is given back
        }
    }
}
