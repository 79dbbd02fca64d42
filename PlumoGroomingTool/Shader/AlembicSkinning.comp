// Kernel 0 of "AlembicSkinning" (AlembicSkinningKernel, which documents what each point gets): binds the
// strand of thread x (row 0) to the source triangle nearest its root. Each thread passes over every
// triangle in order, which finds what the C++ class's triangle grid finds: the nearest, the lowest index
// among equally near ones.

#include "FurRecords.glsl"

// HairStrandPointStruct (48 bytes).
struct PointRecord {
    float barycentricCoordinate[3];
    float triangleIndices[3];
    float rotationDiffFromNormal[3];
    float distanceToRoot;
    float uv[2];
};

layout(std430) writeonly buffer hairStrandPoints { PointRecord points[]; };
layout(std430) readonly buffer curvePoints { float curveWords[]; };
layout(std430) readonly buffer sourceMesh { MeshRecord sourceVertices[]; };
layout(std430) readonly buffer meshIndexBuffer { uint meshIndices[]; };
layout(std430) readonly buffer uvBuffer { vec2 uvs[]; };

uniform mat4 localToWorldMatrix;
uniform mat4 objectRotationMatrix;
uniform mat4 inverseScaleMatrix;
uniform int strandPointsCount;
uniform int maxX;
uniform int maxY;

const float PI = 3.14159265358979323846;

bool finite3(vec3 v) { return !any(isnan(v)) && !any(isinf(v)); }

vec3 curvePoint(uint i) { return vec3(curveWords[3u * i], curveWords[3u * i + 1u], curveWords[3u * i + 2u]); }

vec3 worldCorner(uint index) { return (localToWorldMatrix * vec4(v3(sourceVertices[index].sourceVertex), 1.0)).xyz; }

vec3 closestOnSegment(vec3 p, vec3 a, vec3 b) {
    const vec3 ab = b - a;
    const float lengthSquared = dot(ab, ab);
    const float t = lengthSquared > 0.0 ? clamp(dot(p - a, ab) / lengthSquared, 0.0, 1.0) : 0.0;
    return a + ab * t;
}

// engine::closestPointOnTriangle.
vec3 closestOnTriangle(vec3 p, vec3 a, vec3 b, vec3 c) {
    const vec3 ab = b - a;
    const vec3 ac = c - a;
    if (length(cross(ab, ac)) <= 1e-12) {
        const vec3 candidates[3] = vec3[](closestOnSegment(p, a, b), closestOnSegment(p, b, c), closestOnSegment(p, c, a));
        vec3 best = candidates[0];
        for (int i = 1; i < 3; ++i) {
            if (distance(p, candidates[i]) < distance(p, best)) {
                best = candidates[i];
            }
        }
        return best;
    }
    const vec3 ap = p - a;
    const float d1 = dot(ab, ap);
    const float d2 = dot(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) {
        return a;
    }
    const vec3 bp = p - b;
    const float d3 = dot(ab, bp);
    const float d4 = dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) {
        return b;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
        return a + ab * (d1 / (d1 - d3));
    }
    const vec3 cp = p - c;
    const float d5 = dot(ab, cp);
    const float d6 = dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) {
        return c;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
        return a + ac * (d2 / (d2 - d6));
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0) {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    const float denominator = 1.0 / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

vec3 barycentricOf(vec3 p, vec3 a, vec3 b, vec3 c) {
    const vec3 ab = b - a;
    const vec3 ac = c - a;
    const vec3 ap = p - a;
    const float d00 = dot(ab, ab);
    const float d01 = dot(ab, ac);
    const float d11 = dot(ac, ac);
    const float d20 = dot(ap, ab);
    const float d21 = dot(ap, ac);
    const float denominator = d00 * d11 - d01 * d01;
    if (!(abs(denominator) > 1e-20)) {
        return vec3(1.0, 0.0, 0.0);
    }
    const float v = (d11 * d20 - d01 * d21) / denominator;
    const float w = (d00 * d21 - d01 * d20) / denominator;
    return vec3(1.0 - v - w, v, w);
}

// HairSurfaceFrame::rotationFromNormal.
vec3 rotationFromNormal(vec3 direction) {
    const vec3 up = vec3(0.0, 1.0, 0.0);
    const vec3 axis = cross(up, direction);
    const float sine = length(axis);
    const float cosine = dot(up, direction);
    if (sine <= 1e-7) {
        return cosine >= 0.0 ? vec3(0.0) : vec3(PI, 0.0, 0.0);
    }
    return axis / sine * atan(sine, cosine);
}

void main() {
    const uint strandPoints = uint(max(strandPointsCount, 0));
    const uint pointCount = min(uint(max(maxX, 0)), min(uint(curveWords.length()) / 3u, uint(points.length())));
    const uint strands = strandPoints > 0u ? pointCount / strandPoints : 0u;
    const uint strand = gl_GlobalInvocationID.x;
    if (gl_GlobalInvocationID.y != 0u || strand >= strands) {
        return;
    }
    const uint first = strand * strandPoints;
    const vec3 root = curvePoint(first);
    if (!finite3(root)) {
        return;
    }
    const uint vertices = uint(sourceVertices.length());
    const uint triangles = min(uint(max(maxY, 0)), uint(meshIndices.length())) / 3u;
    bool found = false;
    uint best = 0u;
    vec3 bestPoint = vec3(0.0);
    float bestDistance = 0.0;
    for (uint t = 0u; t < triangles; ++t) {
        const uint i0 = meshIndices[3u * t];
        const uint i1 = meshIndices[3u * t + 1u];
        const uint i2 = meshIndices[3u * t + 2u];
        if (i0 >= vertices || i1 >= vertices || i2 >= vertices) {
            continue;
        }
        const vec3 a = worldCorner(i0);
        const vec3 b = worldCorner(i1);
        const vec3 c = worldCorner(i2);
        if (!finite3(a) || !finite3(b) || !finite3(c)) {
            continue;
        }
        const vec3 point = closestOnTriangle(root, a, b, c);
        const float d = dot(point - root, point - root);
        if (!found || d < bestDistance) {
            found = true;
            best = t;
            bestPoint = point;
            bestDistance = d;
        }
    }
    if (!found) {
        return;
    }
    vec3 world[3];
    vec3 corners;
    vec3 normal = vec3(0.0);
    for (uint c = 0u; c < 3u; ++c) {
        const uint index = meshIndices[3u * best + c];
        corners[c] = float(index);
        world[c] = worldCorner(index);
    }
    const vec3 barycentric = barycentricOf(bestPoint, world[0], world[1], world[2]);
    // HairSurfaceFrame::at.
    vec3 object[3];
    for (uint c = 0u; c < 3u; ++c) {
        const MeshRecord vertex = sourceVertices[uint(corners[c])];
        object[c] = v3(vertex.sourceVertex);
        normal += v3(vertex.sourceNormal) * barycentric[c];
    }
    const vec3 turned = mat3(objectRotationMatrix) * mat3(inverseScaleMatrix) * normal;
    const vec3 n = length(turned) > 1e-12 ? turned / length(turned) : vec3(0.0, 1.0, 0.0);
    vec3 tangent = mat3(localToWorldMatrix) * (object[1] - object[0]);
    tangent -= n * dot(n, tangent);
    if (length(tangent) <= 1e-9) {
        tangent = cross(n, abs(n.x) < 0.9 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 0.0, 1.0));
    }
    tangent = normalize(tangent);
    const vec3 onSurface =
        (localToWorldMatrix *
         vec4(object[0] * barycentric[0] + object[1] * barycentric[1] + object[2] * barycentric[2], 1.0))
            .xyz;
    const mat3 toFrame = transpose(mat3(tangent, n, cross(tangent, n)));
    vec2 uv = vec2(0.0);
    for (uint c = 0u; c < 3u; ++c) {
        const uint index = uint(corners[c]);
        if (index < uint(uvs.length())) {
            uv += uvs[index] * barycentric[c];
        }
    }
    for (uint i = 0u; i < strandPoints; ++i) {
        const vec3 offset = curvePoint(first + i) - onSurface;
        const float distance = length(offset);
        const vec3 direction = distance > 1e-9 ? toFrame * (offset / distance) : vec3(0.0, 1.0, 0.0);
        const vec3 rotation = rotationFromNormal(direction);
        points[first + i] = PointRecord(float[](barycentric.x, barycentric.y, barycentric.z),
                                        float[](corners.x, corners.y, corners.z),
                                        float[](rotation.x, rotation.y, rotation.z), distance, float[](uv.x, uv.y));
    }
}
