// "UpdateClumpsPositionKernel" of "ProceduralFurSetup" (UpdateClumpsPositionKernel): the guide points of
// one clump level, one thread per point.

#include "FurRecords.glsl"

layout(std430) readonly buffer sourceMesh { MeshRecord sourceVertices[]; };
layout(std430) readonly buffer clumpsBuffer { StrandRecord clumps[]; };
layout(std430) writeonly buffer clumpPointsPosition { vec4 points[]; };
#ifdef IS_CHILD_CLUMP
layout(std430) readonly buffer parentClumpPointsPosition { vec4 parentPoints[]; };
layout(std430) readonly buffer clumpAttractionCurve { float parentAttraction[]; };
#endif

uniform int clumpYCoordinates;
uniform float clumpPointsCount;

#include "StrandShape.glsl"

void main() {
    const int rows = clumpYCoordinates;
    if (rows <= 0) {
        return;
    }
    const uint wanted = uint(max(roundHalfAway(clumpPointsCount), 0.0));
    const uint count = min(wanted, min(uint(points.length()), uint(clumps.length()) * uint(rows)));
    const uint p = gl_GlobalInvocationID.x;
    if (p >= count) {
        return;
    }
    const StrandRecord guide = clumps[p / uint(rows)];
    const int row = int(p % uint(rows));
    const float t = rows > 1 ? float(row) / float(rows - 1) : 0.0;
    const Shape shape = shapeOf(guide);
    vec3 point = shapePoint(shape, t);
#ifdef IS_CHILD_CLUMP
    const int clump = guide.clumpIndices;
    if (clump >= 0 && row < parentAttraction.length()) {
        const uint index = uint(clump) * uint(rows) + uint(row);
        if (index < uint(parentPoints.length())) {
            const vec4 target = parentPoints[index];
            const float weight = clamp(parentAttraction[row] * guide.clumpMask, 0.0, 1.0) * t * target.w;
            point = mix(point, target.xyz, weight);
        }
    }
#endif
    points[p] = vec4(point, shape.valid && visible(shape) ? 1.0 : 0.0);
}
