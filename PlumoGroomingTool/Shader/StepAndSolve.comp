// "StepAndSolve" of "VerletSimulation" (StepAndSolveKernel and VerletStrandSolver document the step; the
// operations follow VerletLaneSolver's order): one invocation per guide strand, which steps the guide, moves
// the strands that follow it and lays the card vertices of all of them.

#include "FurRecords.glsl"
#include "GustPhase.glsl"

layout(std430) buffer verletNodes { NodeRecord nodes[]; };
layout(std430) readonly buffer _RestPositions { RestRecord rest[]; };
layout(std430) buffer furMeshBuffer { float furWords[]; };
#ifdef HAS_CARD_BOUNDS
layout(std430) writeonly buffer cardBounds { CardBoundRecord bounds[]; };
#endif
#ifdef HAS_COLLIDERS
// ColliderStruct (28 bytes): a sphere has (-1000, 0, 0) in position2.
struct ColliderRecord {
    float position[3];
    float position2[3];
    float radius;
};
layout(std430) readonly buffer ColliderBuffer { ColliderRecord colliders[]; };
uniform int CollidersCount;
#endif
#ifdef COLLIDE_WITH_SOURCE_MESH
#include "SignedDistanceFieldSampler.glsl"
bool fieldReady = false;
#endif

uniform int furMeshBufferStride;
uniform int verletNodesCount;
uniform int layerVertexStartIndex;
uniform int layerStrandsCount;
uniform int strandPointsCount;
uniform int guideStride;
uniform int solverIterations;
uniform int numberOfFixedNodesInStrand;
uniform vec3 worldSpaceCameraPos;
uniform float sourceMeshNormalToStrandNormalPercent;
uniform vec3 _Gravity;
uniform float _Decay;
uniform float deltaTime;
uniform float stepSize;
uniform float shapeConstraintRoot;
uniform float shapeConstraintTip;
uniform float collisionMargin;
uniform vec3 WindDirection;
uniform float WindStrength;
uniform float WindGust;
uniform float time;
// Sampled by texel, bilinear and repeating as Texture2D::getPixelBilinear; none bound: no distortion.
uniform sampler2D WindDistortionMap;
uniform bool WindDistortionMap_bound;

#ifdef USE_FORWARD_COLLISION
const bool FORWARD_COLLISION = true;
#else
const bool FORWARD_COLLISION = false;
#endif

const float TWO_PI = 6.2831853071795864;
const float DISTORTION_SCALE = 0.25;
const float DISTORTION_DRIFT = 0.1;
const float DISTORTION_TILT = 0.5;
const float GUST_MEAN = 0.75;
const float GUST_SWING = 0.25;
const vec3 UP = vec3(0.0, 1.0, 0.0);
const uint SURFACE_WORDS = 10u; // position, normal, tangent

float mixFloat(float a, float b, float t) { return a * (1.0 - t) + b * t; }


vec4 distortionTexel(ivec2 p, ivec2 size) {
    p.x = p.x < 0 ? p.x + size.x : (p.x >= size.x ? p.x - size.x : p.x);
    p.y = p.y < 0 ? p.y + size.y : (p.y >= size.y ? p.y - size.y : p.y);
    return texelFetch(WindDistortionMap, p, 0);
}

vec4 distortionAt(vec2 uv, ivec2 size) {
    const bvec2 finite = not(bvec2(uvec2(isinf(uv)) | uvec2(isnan(uv))));
    uv = mix(vec2(0.0), uv - floor(uv), finite);
    const vec2 xy = uv * vec2(size) - 0.5;
    const vec2 xy0 = floor(xy);
    const ivec2 i = ivec2(xy0);
    const vec2 f = xy - xy0;
    const vec4 bottom = mix(distortionTexel(i, size), distortionTexel(i + ivec2(1, 0), size), f.x);
    const vec4 top = mix(distortionTexel(i + ivec2(0, 1), size), distortionTexel(i + ivec2(1, 1), size), f.x);
    return mix(bottom, top, f.y);
}

// VerletStrandSolver::windForce.
vec3 windForce(vec3 root) {
    if (WindStrength == 0.0) {
        return vec3(0.0);
    }
    vec3 direction = WindDirection;
    const ivec2 size = textureSize(WindDistortionMap, 0);
    if (WindDistortionMap_bound && size.x > 0 && size.y > 0) {
        const vec2 drift = vec2(direction.x, direction.z) * (time * WindGust * DISTORTION_DRIFT);
        const vec4 texel = distortionAt(vec2(root.x, root.z) * DISTORTION_SCALE - drift, size);
        const vec3 tilted =
            direction + vec3(texel.r * 2.0 - 1.0, 0.0, texel.g * 2.0 - 1.0) * DISTORTION_TILT;
        if (length(tilted) > 1e-6) {
            direction = normalize(tilted);
        }
    }
    const float phase = TWO_PI * gustPhase(root);
    const float gust = GUST_MEAN + GUST_SWING * sin(TWO_PI * WindGust * time + phase);
    return direction * (WindStrength * gust);
}

// VerletStrandSolver::applyPush: moves by `offset`; with forward collision the velocity loses its part
// into the surface (against the unit `normal`).
void push(inout vec3 p, inout vec3 q, vec3 offset, vec3 normal) {
    vec3 velocity = p - q;
    p += offset;
    if (FORWARD_COLLISION) {
        const float into = dot(velocity, normal);
        if (into < 0.0) {
            velocity -= normal * into;
        }
    }
    q = p - velocity;
}

// VerletStrandSolver::collide for a node at `p`, one step earlier at `q`.
void collide(inout vec3 p, inout vec3 q) {
    const float margin = collisionMargin;
#ifdef HAS_COLLIDERS
    const int count = min(max(CollidersCount, 0), colliders.length());
    for (int c = 0; c < count; ++c) {
        const vec3 a = v3(colliders[c].position);
        const vec3 b = v3(colliders[c].position2);
        vec3 nearest = a;
        if (b != vec3(-1000.0, 0.0, 0.0)) {
            const vec3 axis = b - a;
            const float lengthSquared = dot(axis, axis);
            if (lengthSquared > 0.0) {
                nearest = a + axis * clamp(dot(p - a, axis) / lengthSquared, 0.0, 1.0);
            }
        }
        const vec3 away = p - nearest;
        const float gap = sqrt(dot(away, away));
        const float reach = colliders[c].radius + margin;
        if (gap < reach) {
            const vec3 normal = gap > 1e-8 ? away * (1.0 / gap) : UP;
            push(p, q, normal * (reach - gap), normal);
        }
    }
#endif
#ifdef COLLIDE_WITH_SOURCE_MESH
    if (fieldReady) {
        const vec3 offset = fieldPushOut(p, margin);
        if (offset != vec3(0.0)) {
            push(p, q, offset, offset * (1.0 / sqrt(dot(offset, offset))));
        }
    }
#endif
}

// Tangent, normal and the direction across the card of every node of the strand from node `first`, and its
// two card vertices.
void layCards(uint first, uint count, uint strideWords) {
    const float percent = clamp(sourceMeshNormalToStrandNormalPercent, 0.0, 1.0);
    // The card's bound, gathered from its vertices (CardBoundBuilder in C++).
    const float infinity = uintBitsToFloat(0x7F800000u);
    vec3 low = vec3(infinity);
    vec3 high = vec3(-infinity);
    for (uint i = 0u; i < count; ++i) {
        const uint n = first + i;
        const vec3 source = rest[n].sourceNormal;
        const vec3 position = nodes[n].position;
        const vec3 along =
            nodes[first + min(i + 1u, count - 1u)].position - nodes[first + (i > 0u ? i - 1u : 0u)].position;
        const float alongLength = sqrt(dot(along, along));
        const float sourceLength = sqrt(dot(source, source));
        const vec3 tangent = alongLength > 1e-12   ? along * (1.0 / alongLength)
                             : sourceLength > 1e-12 ? source * (1.0 / sourceLength)
                                                    : UP;
        // Across the strand, facing the camera; any perpendicular when the camera lies along it.
        const vec3 hints[3] = vec3[3](worldSpaceCameraPos - position, UP, vec3(1.0, 0.0, 0.0));
        vec3 side = vec3(1.0, 0.0, 0.0);
        for (int h = 0; h < 3; ++h) {
            const vec3 c = cross(tangent, hints[h]);
            const float cLength = sqrt(dot(c, c));
            if (cLength > 1e-6) {
                side = c * (1.0 / cLength);
                break;
            }
        }
        const vec3 strandNormal = cross(side, tangent);
        const vec3 blended = source * (1.0 - percent) + strandNormal * percent;
        const float blendedLength = sqrt(dot(blended, blended));
        const vec3 normal = blendedLength > 1e-6 ? blended * (1.0 / blendedLength) : strandNormal;
        nodes[n].tangent = tangent;
        nodes[n].normal = normal;

        const vec3 offset = side * nodes[n].halfWidth;
        for (uint column = 0u; column < 2u; ++column) {
            const uint at = (2u * n + column) * strideWords;
            const vec3 p = column == 0u ? position - offset : position + offset;
            low = min(low, p);
            high = max(high, p);
            furWords[at] = p.x;
            furWords[at + 1u] = p.y;
            furWords[at + 2u] = p.z;
            furWords[at + 3u] = normal.x;
            furWords[at + 4u] = normal.y;
            furWords[at + 5u] = normal.z;
            furWords[at + 6u] = side.x;
            furWords[at + 7u] = side.y;
            furWords[at + 8u] = side.z;
            furWords[at + 9u] = 1.0;
        }
    }
#ifdef HAS_CARD_BOUNDS
    const uint slot = 2u * first / 3u;
    if (count > 0u && slot < uint(bounds.length())) {
        const vec3 middle = (low + high) * 0.5;
        const float radius = length(high - low) * 0.5;
        bounds[slot] = CardBoundRecord(middle, radius * (1.0 + 1e-5) + 1e-6 * (length(middle) + 1.0));
    }
#endif
}

// The strand being stepped: node i's position, previous position, rest segment (from node i − 1), rest
// length and shape pull share. Strands of up to MAX_POINTS nodes are held in registers; with "LONG_STRANDS"
// (longer ones) the step works on the node buffer itself.
const uint MAX_POINTS = 32u; // VerletProperty::MAX_REGISTER_STRAND_POINTS
uint strandBase;
#ifdef LONG_STRANDS
#define POSITION(i) nodes[strandBase + (i)].position
#define PREVIOUS(i) nodes[strandBase + (i)].previousPosition
#define SEGMENT(i) (rest[strandBase + (i)].position - rest[strandBase + (i) - 1u].position)
#define REST_LENGTH(i) nodes[strandBase + (i)].restLength
#define SHARE(i) shareOf(nodes[strandBase + (i)].strandPosition, nodes[strandBase + (i)].restLength)
#else
vec3 positions[MAX_POINTS];
vec3 previous[MAX_POINTS];
vec3 segments[MAX_POINTS];
float restLengths[MAX_POINTS];
float shares[MAX_POINTS];
#define POSITION(i) positions[i]
#define PREVIOUS(i) previous[i]
#define SEGMENT(i) segments[i]
#define REST_LENGTH(i) restLengths[i]
#define SHARE(i) shares[i]
#endif

// The share of the way to its rest shape a node moves per iteration.
float shareOf(float strandPosition, float restLength) {
    const float stiffness = max(mixFloat(shapeConstraintRoot, shapeConstraintTip, strandPosition), 0.0);
    const float pull = restLength > 0.0 ? stiffness * deltaTime * stepSize / restLength : 0.0;
    return pull / (1.0 + pull);
}

void collideNode(uint i) {
    vec3 p = POSITION(i);
    vec3 q = PREVIOUS(i);
    collide(p, q);
    POSITION(i) = p;
    PREVIOUS(i) = q;
}

float restLengthOf(uint first, uint i) {
    return i > 0u ? distance(rest[first + i].position, rest[first + i - 1u].position) : 0.0;
}

// VerletStrandSolver::solve for the strand of `count` nodes from node `first`; its first `held`
// nodes (the root and the nodes fixed after it) stay at rest.
void solveStrand(uint first, uint count, uint held) {
    strandBase = first;
    const float tipIndex = count > 1u ? float(count - 1u) : 1.0;
    const vec3 strandWind = windForce(rest[first].position);
    for (uint i = 0u; i < count; ++i) {
        const uint n = first + i;
        NodeRecord node = nodes[n];
        node.strandPosition = float(i) / tipIndex;
        node.pinned = i < held ? 1.0 : 0.0;
        node.halfWidth = rest[n].halfWidth;
        node.restLength = restLengthOf(first, i);
        if (i < held) {
            node.position = rest[n].position;
            node.previousPosition = rest[n].position;
        } else {
            const vec3 velocity = (node.position - node.previousPosition) * _Decay;
            node.previousPosition = node.position;
            node.position += velocity + (_Gravity + strandWind * rest[n].windWeight) * deltaTime;
        }
        nodes[n] = node;
#ifndef LONG_STRANDS
        positions[i] = node.position;
        previous[i] = node.previousPosition;
        segments[i] = i > 0u ? rest[n].position - rest[n - 1u].position : vec3(0.0);
        restLengths[i] = node.restLength;
        shares[i] = shareOf(node.strandPosition, node.restLength);
#endif
    }
    for (int iteration = 0; iteration < solverIterations; ++iteration) {
        for (uint i = held; i < count; ++i) {
            const vec3 target = POSITION(i - 1u) + SEGMENT(i);
            const vec3 p = POSITION(i);
            POSITION(i) = p + (target - p) * SHARE(i);
        }
        for (uint i = max(held, 1u); i < count; ++i) {
            const vec3 before = POSITION(i - 1u);
            const vec3 p = POSITION(i);
            const vec3 segment = p - before;
            const float segmentLength = sqrt(dot(segment, segment));
            const float share = segmentLength > 1e-12 ? (segmentLength - REST_LENGTH(i)) / segmentLength : 0.0;
            const vec3 correction = segment * share;
            if (i - 1u < held) {
                POSITION(i) = p - correction;
            } else {
                const vec3 halfCorrection = correction * 0.5;
                POSITION(i - 1u) = before + halfCorrection;
                POSITION(i) = p - halfCorrection;
            }
        }
        for (uint i = held; i < count; ++i) {
            collideNode(i);
        }
    }
    // Exact rest lengths, root to tip, then the colliders once more.
    for (uint i = held; i < count; ++i) {
        const vec3 before = POSITION(i - 1u);
        const vec3 segment = POSITION(i) - before;
        const float segmentLength = sqrt(dot(segment, segment));
        if (segmentLength > 1e-12) {
            POSITION(i) = before + segment * (REST_LENGTH(i) / segmentLength);
        }
        collideNode(i);
    }
#ifndef LONG_STRANDS
    for (uint i = held; i < count; ++i) {
        nodes[first + i].position = positions[i];
        nodes[first + i].previousPosition = previous[i];
    }
#endif
}

// VerletStrandSolver::follow for the strand from node `first` behind its stepped guide from node `guide`.
void followGuide(uint guide, uint first, uint count, uint held) {
    for (uint i = 0u; i < count; ++i) {
        const uint n = first + i;
        const vec3 offset = rest[n].position - rest[guide + i].position;
        NodeRecord node = nodes[n];
        node.position = nodes[guide + i].position + offset;
        node.previousPosition = nodes[guide + i].previousPosition + offset;
        node.strandPosition = nodes[guide + i].strandPosition;
        node.pinned = nodes[guide + i].pinned;
        node.halfWidth = rest[n].halfWidth;
        node.restLength = restLengthOf(first, i);
        nodes[n] = node;
    }
    for (uint i = held; i < count; ++i) {
        vec3 p = nodes[first + i].position;
        vec3 q = nodes[first + i].previousPosition;
        collide(p, q);
        nodes[first + i].position = p;
        nodes[first + i].previousPosition = q;
    }
}

void main() {
    // A stride the C++ class refuses fails its dispatch: nothing is written.
    const int stride = furMeshBufferStride;
    if (stride <= 0 || stride % 4 != 0 || uint(stride) < SURFACE_WORDS * 4u) {
        return;
    }
    const uint strideWords = uint(stride) / 4u;
    const uint nodeCount = min(min(uint(max(verletNodesCount, 0)), uint(nodes.length())),
                               min(uint(rest.length()), uint(furWords.length()) / strideWords / 2u));
    const uint layerStart = uint(max(layerVertexStartIndex, 0));
    const uint strands = uint(max(layerStrandsCount, 0));
    const uint points = uint(max(strandPointsCount, 0));
    const uint k = uint(max(guideStride, 1));
    const uint guides = points == 0u ? 0u : (strands + k - 1u) / k;
    const uint guide = gl_GlobalInvocationID.x;
    const uint first = layerStart + guide * k * points;
    if (guide >= guides || first + points > nodeCount) {
        return;
    }
#ifndef LONG_STRANDS
    if (points > MAX_POINTS) {
        return; // needs "LONG_STRANDS"
    }
#endif
#ifdef COLLIDE_WITH_SOURCE_MESH
    // A grid the C++ class refuses fails its dispatch too.
    const int field = fieldPrepare();
    if (field == FIELD_TOO_BIG) {
        return;
    }
    fieldReady = field == FIELD_READY;
#endif
    const uint held = min(points, uint(1 + max(numberOfFixedNodesInStrand, 0)));
    solveStrand(first, points, held);
    layCards(first, points, strideWords);
    for (uint behind = 1u; behind < k; ++behind) {
        const uint strand = guide * k + behind;
        const uint follower = first + behind * points;
        if (strand >= strands || follower + points > nodeCount) {
            break;
        }
        followGuide(first, follower, points, held);
        layCards(follower, points, strideWords);
    }
}
