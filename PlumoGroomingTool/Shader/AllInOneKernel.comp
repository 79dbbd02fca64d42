// "AllInOneKernel" of "HairRenderer" (HairRendererKernel, which documents the steps): places, steps,
// collides and draws curve hair, one strand per thread; the step is VerletLaneSolver's for one strand.

#include "FurRecords.glsl"

// HairStrandPointStruct (48 bytes).
struct PointRecord {
    float barycentricCoordinate[3];
    float triangleIndices[3];
    float rotationDiffFromNormal[3];
    float distanceToRoot;
    float uv[2];
};

// ColliderStruct (28 bytes): a sphere (position2 (−1000, 0, 0)) or a capsule.
struct ColliderRecord {
    float position[3];
    float position2[3];
    float radius;
};

layout(std430) readonly buffer hairStrandPoints { PointRecord points[]; };
layout(std430) buffer verletNodes { NodeRecord nodes[]; };
layout(std430) readonly buffer strandShapeBuffer { float shapeSamples[]; };
layout(std430) readonly buffer hairStrandColors { vec4 strandColors[]; };
layout(std430) buffer furMeshBuffer { float furWords[]; };
#ifdef IS_SKINNED
layout(std430) readonly buffer sourceMesh { MeshRecord sourceVertices[]; };
#endif
#ifdef VERLET_ENABLED
// The wind distortion texture's texels, row after row ("windDistortionWidth" 0: no texture).
layout(std430) readonly buffer windDistortionTexels { vec4 windTexels[]; };
#ifdef HAS_COLLIDERS
layout(std430) readonly buffer ColliderBuffer { ColliderRecord colliders[]; };
#endif
#ifdef COLLIDE_WITH_SOURCE_MESH
layout(std430) readonly buffer g_SignedDistanceField_read_only { float field[]; };
#endif
#endif

uniform int strandPointsCount;
uniform int nearestPow;
uniform int verletNodesCount;
uniform int furMeshBufferStride;
uniform mat4 localToWorldMatrix;
uniform mat4 objectRotationMatrix;
uniform vec4 worldSpaceCameraPos;
uniform float strandsWidth;
uniform float extraScale;
uniform float sourceMeshNormalToStrandNormalPercent;
#ifdef VERLET_ENABLED
uniform vec4 _Gravity;
uniform float _Decay;
uniform float deltaTime;
uniform int solverIterations;
uniform float stepSize;
uniform float shapeConstraintRoot;
uniform float shapeConstraintTip;
uniform int numberOfFixedNodesInStrand;
uniform vec4 WindDirection;
uniform float WindStrength;
uniform float WindGust;
uniform float time;
uniform int windDistortionWidth;
uniform int windDistortionHeight;
uniform bool windDistortionRepeat;
uniform float collisionMargin;
#ifdef HAS_COLLIDERS
uniform int CollidersCount;
#endif
#ifdef COLLIDE_WITH_SOURCE_MESH
uniform vec4 g_Origin;
uniform float g_CellSize;
uniform int g_NumCellsX;
uniform int g_NumCellsY;
uniform int g_NumCellsZ;
uniform mat4 g_FieldFromWorld;
#endif
#endif

const int MAX_POINTS = 256;
const uint RECORD_WORDS = 22u; // MeshBufferData
const float ATLAS_U = 0.25;
const float ATLAS_V_LENGTH = 0.3;
const float TWO_PI = 6.28318530717958647692;

// The strand's rest positions and source normals.
vec3 restPositions[MAX_POINTS];
vec3 restNormals[MAX_POINTS];

float roundHalfAway(float x) { return sign(x) * floor(abs(x) + 0.5); }

// ---- Rest positions (HairSurfaceFrame) ----

struct Surface {
    vec3 position;
    mat3 frame;
    bool valid;
};

#ifdef IS_SKINNED
Surface surfaceAt(vec3 corners, vec3 barycentric) {
    Surface s = Surface(vec3(0.0), mat3(1.0), false);
    vec3 corner[3];
    vec3 normal = vec3(0.0);
    for (int c = 0; c < 3; ++c) {
        const float index = roundHalfAway(corners[c]);
        if (!(index >= 0.0 && index < float(sourceVertices.length()))) {
            return s;
        }
        const MeshRecord vertex = sourceVertices[int(index)];
        corner[c] = v3(vertex.sourceVertex);
        normal += v3(vertex.sourceNormal) * barycentric[c];
    }
    const vec3 turned = mat3(objectRotationMatrix) * normal;
    const vec3 n = length(turned) > 1e-12 ? turned / length(turned) : vec3(0.0, 1.0, 0.0);
    vec3 t = mat3(localToWorldMatrix) * (corner[1] - corner[0]);
    t -= n * dot(n, t);
    if (length(t) <= 1e-9) {
        t = cross(n, abs(n.x) < 0.9 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, 0.0, 1.0));
    }
    t = normalize(t);
    const vec3 position = corner[0] * barycentric[0] + corner[1] * barycentric[1] + corner[2] * barycentric[2];
    s.position = (localToWorldMatrix * vec4(position, 1.0)).xyz;
    s.frame = mat3(t, n, cross(t, n));
    s.valid = true;
    return s;
}

vec3 directionFromRotation(vec3 rotation) {
    const vec3 up = vec3(0.0, 1.0, 0.0);
    const float angle = length(rotation);
    if (angle <= 1e-9) {
        return up;
    }
    const vec3 k = rotation / angle;
    return up * cos(angle) + cross(k, up) * sin(angle) + k * (dot(k, up) * (1.0 - cos(angle)));
}
#endif

// ---- The step (VerletLaneSolver) ----

#ifdef VERLET_ENABLED
#include "GustPhase.glsl"

float wrapCoordinate(float t) {
    if (isnan(t) || isinf(t)) {
        return 0.0;
    }
    return windDistortionRepeat ? t - floor(t) : clamp(t, 0.0, 1.0);
}

int wrapTexel(int i, int size) {
    // GLSL's % is undefined for negative operands.
    return windDistortionRepeat ? i - size * int(floor(float(i) / float(size))) : clamp(i, 0, size - 1);
}

vec4 texel(int x, int y) {
    return windTexels[wrapTexel(y, windDistortionHeight) * windDistortionWidth + wrapTexel(x, windDistortionWidth)];
}

// Texture2D::getPixelBilinear.
vec4 distortionAt(vec2 uv) {
    const float x = wrapCoordinate(uv.x) * float(windDistortionWidth) - 0.5;
    const float y = wrapCoordinate(uv.y) * float(windDistortionHeight) - 0.5;
    const float x0 = floor(x);
    const float y0 = floor(y);
    const int ix = int(x0);
    const int iy = int(y0);
    const vec4 bottom = mix(texel(ix, iy), texel(ix + 1, iy), x - x0);
    const vec4 top = mix(texel(ix, iy + 1), texel(ix + 1, iy + 1), x - x0);
    return mix(bottom, top, y - y0);
}

vec3 windForce(vec3 root) {
    if (WindStrength == 0.0) {
        return vec3(0.0);
    }
    vec3 direction = WindDirection.xyz;
    if (windDistortionWidth > 0 && windDistortionHeight > 0 &&
        windTexels.length() >= windDistortionWidth * windDistortionHeight) {
        const vec2 drift = vec2(direction.x, direction.z) * (time * WindGust * 0.1);
        const vec2 uv = vec2(root.x, root.z) * 0.25 - drift;
        const vec4 t = distortionAt(uv);
        const vec3 tilted = direction + vec3(t.r * 2.0 - 1.0, 0.0, t.g * 2.0 - 1.0) * 0.5;
        if (length(tilted) > 1e-6) {
            direction = normalize(tilted);
        }
    }
    const float phase = TWO_PI * gustPhase(root);
    const float gust = 0.75 + 0.25 * sin(TWO_PI * WindGust * time + phase);
    return direction * (WindStrength * gust);
}

#ifdef COLLIDE_WITH_SOURCE_MESH
bool fieldUsable;
bool fieldMoved;
ivec3 fieldCells;
mat3 worldFromField;

bool inGrid(vec3 u) {
    return all(greaterThanEqual(u, vec3(0.0))) && all(lessThanEqual(u, vec3(fieldCells - 1)));
}

float cellValue(int x, int y, int z) { return field[x + fieldCells.x * (y + fieldCells.y * z)]; }

// SignedDistanceFieldSampler::sample: trilinear at cell coordinates u, clamped to the grid; its slope.
float sampleField(vec3 u, out vec3 slope) {
    ivec3 i0;
    vec3 f;
    for (int axis = 0; axis < 3; ++axis) {
        u[axis] = clamp(u[axis], 0.0, float(fieldCells[axis] - 1));
        i0[axis] = min(int(u[axis]), fieldCells[axis] - 2);
        f[axis] = u[axis] - float(i0[axis]);
    }
    float c[8]; // z, y, x
    for (int z = 0; z < 2; ++z) {
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                c[z * 4 + y * 2 + x] = cellValue(i0.x + x, i0.y + y, i0.z + z);
            }
        }
    }
    const float x00 = mix(c[0], c[1], f.x);
    const float x10 = mix(c[2], c[3], f.x);
    const float x01 = mix(c[4], c[5], f.x);
    const float x11 = mix(c[6], c[7], f.x);
    const float z0 = mix(x00, x10, f.y);
    const float z1 = mix(x01, x11, f.y);
    slope = vec3(mix(mix(c[1] - c[0], c[3] - c[2], f.y), mix(c[5] - c[4], c[7] - c[6], f.y), f.z),
                 mix(x10 - x00, x11 - x01, f.z), z1 - z0);
    return mix(z0, z1, f.z);
}

float sampleField(vec3 u) {
    vec3 slope;
    return sampleField(u, slope);
}

vec3 fieldGradient(vec3 u) {
    return vec3(sampleField(u + vec3(0.5, 0.0, 0.0)) - sampleField(u - vec3(0.5, 0.0, 0.0)),
                sampleField(u + vec3(0.0, 0.5, 0.0)) - sampleField(u - vec3(0.0, 0.5, 0.0)),
                sampleField(u + vec3(0.0, 0.0, 0.5)) - sampleField(u - vec3(0.0, 0.0, 0.5)));
}

// SignedDistanceFieldSampler::pushOut.
vec3 pushOutOfField(vec3 worldPosition) {
    const vec3 start = fieldMoved ? (g_FieldFromWorld * vec4(worldPosition, 1.0)).xyz : worldPosition;
    vec3 moved = start;
    for (int step = 0; step < 4; ++step) {
        const vec3 u = (moved - g_Origin.xyz) / g_CellSize - 0.5;
        if (!inGrid(u)) {
            break;
        }
        vec3 slope;
        const float d = sampleField(u, slope);
        if (d >= collisionMargin) {
            break;
        }
        const vec3 g = d < -g_CellSize ? fieldGradient(u) : slope;
        const float l = length(g);
        const vec3 outward = l > 1e-6 ? g / l : vec3(0.0, 1.0, 0.0);
        moved += outward * (collisionMargin - d);
    }
    return fieldMoved ? worldFromField * (moved - start) : moved - start;
}
#endif

// Moves a node by `offset`; its velocity stays or, with forward collision, loses its part into `normal`.
void push(inout vec3 p, inout vec3 q, vec3 offset, vec3 normal) {
    vec3 velocity = p - q;
    p += offset;
#ifdef USE_FORWARD_COLLISION
    const float into = dot(velocity, normal);
    if (into < 0.0) {
        velocity -= normal * into;
    }
#endif
    q = p - velocity;
}

void collide(uint node) {
    vec3 p = nodes[node].position;
    vec3 q = nodes[node].previousPosition;
#ifdef HAS_COLLIDERS
    const int count = min(max(CollidersCount, 0), colliders.length());
    for (int c = 0; c < count; ++c) {
        const ColliderRecord collider = colliders[c];
        const vec3 a = v3(collider.position);
        const vec3 b = v3(collider.position2);
        vec3 nearest = a;
        if (b != vec3(-1000.0, 0.0, 0.0)) {
            const vec3 ab = b - a;
            const float lengthSquared = dot(ab, ab);
            if (lengthSquared > 0.0) {
                nearest = a + ab * clamp(dot(p - a, ab) / lengthSquared, 0.0, 1.0);
            }
        }
        const vec3 away = p - nearest;
        const float distance = length(away);
        const float reach = collider.radius + collisionMargin;
        if (distance < reach) {
            const vec3 normal = distance > 1e-8 ? away / distance : vec3(0.0, 1.0, 0.0);
            push(p, q, normal * (reach - distance), normal);
        }
    }
#endif
#ifdef COLLIDE_WITH_SOURCE_MESH
    if (fieldUsable) {
        const vec3 offset = pushOutOfField(p);
        if (offset != vec3(0.0)) {
            push(p, q, offset, offset / length(offset));
        }
    }
#endif
    nodes[node].position = p;
    nodes[node].previousPosition = q;
}

void step(uint first, uint count) {
    const uint fixedCount = min(count, uint(1 + max(numberOfFixedNodesInStrand, 0)));
    const float tipIndex = count > 1u ? float(count - 1u) : 1.0;
    const vec3 wind = windForce(restPositions[0]);
    float shares[MAX_POINTS];
    for (uint i = 0u; i < count; ++i) {
        NodeRecord node = nodes[first + i];
        node.strandPosition = float(i) / tipIndex;
        node.pinned = i < fixedCount ? 1.0 : 0.0;
        node.restLength = i > 0u ? distance(restPositions[i], restPositions[i - 1u]) : 0.0;
        if (i < fixedCount) {
            node.position = restPositions[i];
            node.previousPosition = restPositions[i];
        } else {
            const vec3 velocity = (node.position - node.previousPosition) * _Decay;
            node.previousPosition = node.position;
            node.position += velocity + (_Gravity.xyz + wind * node.strandPosition) * max(deltaTime, 0.0);
        }
        const float stiffness = max(mix(shapeConstraintRoot, shapeConstraintTip, node.strandPosition), 0.0);
        const float pull =
            node.restLength > 0.0 ? stiffness * max(deltaTime, 0.0) * stepSize / node.restLength : 0.0;
        shares[i] = pull / (1.0 + pull);
        nodes[first + i] = node;
    }
    for (int iteration = 0; iteration < solverIterations; ++iteration) {
        for (uint i = fixedCount; i < count; ++i) {
            const vec3 target = nodes[first + i - 1u].position + (restPositions[i] - restPositions[i - 1u]);
            const vec3 p = nodes[first + i].position;
            nodes[first + i].position = p + (target - p) * shares[i];
        }
        for (uint i = max(fixedCount, 1u); i < count; ++i) {
            const vec3 before = nodes[first + i - 1u].position;
            const vec3 p = nodes[first + i].position;
            const vec3 segment = p - before;
            const float l = length(segment);
            const vec3 correction = l > 1e-12 ? segment * ((l - nodes[first + i].restLength) / l) : vec3(0.0);
            if (i - 1u < fixedCount) {
                nodes[first + i].position = p - correction;
            } else {
                nodes[first + i - 1u].position = before + correction * 0.5;
                nodes[first + i].position = p - correction * 0.5;
            }
        }
        for (uint i = fixedCount; i < count; ++i) {
            collide(first + i);
        }
    }
    for (uint i = fixedCount; i < count; ++i) {
        const vec3 before = nodes[first + i - 1u].position;
        const vec3 segment = nodes[first + i].position - before;
        const float l = length(segment);
        if (l > 1e-12) {
            nodes[first + i].position = before + segment * (nodes[first + i].restLength / l);
        }
        collide(first + i);
    }
}
#endif

// ---- The strip ----

vec3 across(vec3 along, vec3 hint) {
    const vec3 candidates[3] = vec3[](hint, vec3(0.0, 1.0, 0.0), vec3(1.0, 0.0, 0.0));
    for (int c = 0; c < 3; ++c) {
        const vec3 side = cross(along, candidates[c]);
        if (length(side) > 1e-6) {
            return normalize(side);
        }
    }
    return vec3(1.0, 0.0, 0.0);
}

void putVertex(uint vertex, uint strideWords, vec3 position, vec3 normal, vec3 side, vec4 color, vec2 uv1,
               vec2 uv2, vec2 uv3) {
    const float record[RECORD_WORDS] =
        float[](position.x, position.y, position.z, normal.x, normal.y, normal.z, side.x, side.y, side.z, 1.0,
                color.x, color.y, color.z, color.w, uv1.x, uv1.y, uv2.x, uv2.y, uv3.x, uv3.y, 0.0, 0.0);
    const uint at = vertex * strideWords;
    for (uint w = 0u; w < RECORD_WORDS; ++w) {
        furWords[at + w] = record[w];
    }
}

void main() {
    // Where the C++ class fails the dispatch, nothing is written.
    if (strandPointsCount > MAX_POINTS || furMeshBufferStride <= 0 || furMeshBufferStride % 4 != 0 ||
        uint(furMeshBufferStride) < RECORD_WORDS * 4u) {
        return;
    }
#if defined(VERLET_ENABLED) && defined(COLLIDE_WITH_SOURCE_MESH)
    fieldCells = ivec3(g_NumCellsX, g_NumCellsY, g_NumCellsZ);
    const bool gridValid = !(isnan(g_CellSize) || isinf(g_CellSize)) && g_CellSize > 0.0 &&
                           all(greaterThan(fieldCells, ivec3(0)));
    const float cells = float(fieldCells.x) * float(fieldCells.y) * float(fieldCells.z);
    if (gridValid && cells > float(field.length())) {
        return;
    }
    fieldUsable = all(greaterThanEqual(fieldCells, ivec3(2))) && field.length() > 0 &&
                  cells <= float(field.length());
    fieldMoved = g_FieldFromWorld[3][3] != 0.0 && g_FieldFromWorld != mat4(1.0);
    worldFromField = fieldMoved ? inverse(mat3(g_FieldFromWorld)) : mat3(1.0);
#endif
    const uint strandPoints = uint(max(strandPointsCount, 0));
    const uint threadsPerStrand = uint(max(nearestPow, 1));
    const uint strideWords = uint(furMeshBufferStride) / 4u;
    const uint pointCount = min(min(uint(max(verletNodesCount, 0)), uint(points.length())),
                                min(uint(nodes.length()), uint(furWords.length()) / strideWords / 2u));
    const uint strands =
        strandPoints > 0u && uint(shapeSamples.length()) >= strandPoints ? pointCount / strandPoints : 0u;
    // Thread s runs strand s, so neighbouring invocations step neighbouring strands side by side. The
    // strands run are those the C++ class runs: each batch of 16 whose first thread was dispatched.
    const uint strand = gl_GlobalInvocationID.x;
    const uint batchThread = strand / 16u * 16u * threadsPerStrand;
    if (strand >= strands || batchThread >= gl_NumWorkGroups.x * gl_WorkGroupSize.x) {
        return;
    }
    const uint first = strand * strandPoints;
    const float tipIndex = strandPoints > 1u ? float(strandPoints - 1u) : 1.0;
    const float width = max(strandsWidth, 0.0);
#ifdef IS_SKINNED
    const float scale = extraScale;
    Surface surface = Surface(vec3(0.0), mat3(1.0), false);
#else
    const float scale = 1.0;
#endif
    float halfWidths[MAX_POINTS];
    for (uint i = 0u; i < strandPoints; ++i) {
        const PointRecord point = points[first + i];
        halfWidths[i] = 0.5 * width * shapeSamples[i] * scale;
#ifdef IS_SKINNED
        if (i == 0u || v3(point.triangleIndices) != v3(points[first + i - 1u].triangleIndices) ||
            v3(point.barycentricCoordinate) != v3(points[first + i - 1u].barycentricCoordinate)) {
            surface = surfaceAt(v3(point.triangleIndices), v3(point.barycentricCoordinate));
        }
        if (!surface.valid) {
            restPositions[i] = localToWorldMatrix[3].xyz;
            restNormals[i] = vec3(0.0);
            halfWidths[i] = 0.0;
            continue;
        }
        const vec3 direction = surface.frame * directionFromRotation(v3(point.rotationDiffFromNormal));
        restPositions[i] = surface.position + direction * (point.distanceToRoot * scale);
        restNormals[i] = surface.frame[1];
#else
        restPositions[i] = (localToWorldMatrix * vec4(v3(point.barycentricCoordinate), 1.0)).xyz;
        restNormals[i] = vec3(0.0);
#endif
    }
#if defined(INITIALIZE_VERLET_NODES) || !defined(VERLET_ENABLED)
    for (uint i = 0u; i < strandPoints; ++i) {
        const float along = float(i) / tipIndex;
        nodes[first + i] =
            NodeRecord(restPositions[i], along, restPositions[i], i == 0u ? 1.0 : 0.0, vec3(0.0), halfWidths[i],
                       vec3(0.0), i == 0u ? 0.0 : distance(restPositions[i], restPositions[i - 1u]));
    }
#endif
#ifdef VERLET_ENABLED
    for (uint i = 0u; i < strandPoints; ++i) {
        nodes[first + i].halfWidth = halfWidths[i];
    }
    step(first, strandPoints);
#endif

    const vec3 camera = worldSpaceCameraPos.xyz;
    const float normalPercent = clamp(sourceMeshNormalToStrandNormalPercent, 0.0, 1.0);
    const uint last = strandPoints - 1u;
    for (uint i = 0u; i <= last; ++i) {
        const uint index = first + i;
        const vec3 position = nodes[index].position;
        const vec3 sourceNormal = restNormals[i];
        const vec3 along = nodes[first + min(i + 1u, last)].position - nodes[first + (i > 0u ? i - 1u : 0u)].position;
        const vec3 tangent = length(along) > 1e-12         ? normalize(along)
                             : length(sourceNormal) > 1e-12 ? normalize(sourceNormal)
                                                           : vec3(0.0, 1.0, 0.0);
        const vec3 side = across(tangent, camera - position);
        const vec3 stripNormal = cross(side, tangent);
        const vec3 blended = mix(sourceNormal, stripNormal, normalPercent);
        const vec3 normal = length(blended) > 1e-6 ? normalize(blended) : stripNormal;
        nodes[index].tangent = tangent;
        nodes[index].normal = normal;
        const float strandPosition = nodes[index].strandPosition;
        const vec4 color = index < uint(strandColors.length()) ? strandColors[index] : vec4(0.0);
        const vec2 uv1 = vec2(ATLAS_U, ATLAS_V_LENGTH * strandPosition);
        const vec2 uv3 = v2(points[index].uv);
        const vec3 offset = side * nodes[index].halfWidth;
        putVertex(2u * index, strideWords, position - offset, normal, side, color, uv1, vec2(0.0, strandPosition),
                  uv3);
        putVertex(2u * index + 1u, strideWords, position + offset, normal, side, color, uv1,
                  vec2(1.0, strandPosition), uv3);
    }
}
