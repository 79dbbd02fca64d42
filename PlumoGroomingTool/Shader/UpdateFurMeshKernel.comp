// "UpdateFurMeshKernel" of "ProceduralFurSetup" (UpdateFurMeshKernel, which documents what each vertex
// gets): the card vertices of one fur layer into the fur mesh, one thread per vertex.

#include "FurRecords.glsl"

layout(std430) readonly buffer sourceMesh { MeshRecord sourceVertices[]; };
layout(std430) readonly buffer hairStrandsBuffer { StrandRecord strands[]; };
layout(std430) readonly buffer cardMesh { CardRecord card[]; };
layout(std430) buffer furMeshBuffer { float furWords[]; };
layout(std430) writeonly buffer cardBounds { CardBoundRecord bounds[]; };
#ifdef HAS_CLUMPS
layout(std430) readonly buffer clumpPointsPosition { vec4 clumpPoints[]; };
layout(std430) readonly buffer clumpAttractionCurve { float attraction[]; };
uniform int clumpYCoordinates;
#endif
#ifdef VERLET_ENABLED
layout(std430) writeonly buffer _RestPositions { RestRecord restPositions[]; };
#ifdef INIT_VERLET
layout(std430) writeonly buffer verletNodes { NodeRecord nodes[]; };
#endif
#endif

uniform int furMeshBufferStride;
uniform float sourceMeshNormalToStrandNormalPercent;
uniform int cardMeshVerticesCount;
uniform int layerVertexStartIndex;
uniform int layerVerticesCount;

#include "StrandShape.glsl"

const uint RECORD_WORDS = 22u; // MeshBufferData

#if defined(VERLET_ENABLED) && !defined(INIT_VERLET)
const bool WRITE_SURFACE = false; // the step lays every vertex onto the simulated strands right after
#else
const bool WRITE_SURFACE = true;
#endif
#ifdef KEEP_STRAND_ATTRIBUTES
const bool WRITE_ATTRIBUTES = false;
#else
const bool WRITE_ATTRIBUTES = true;
#endif

vec4 strandTangent(vec3 normal, vec3 direction, vec3 across) {
    const vec3 tangent = cross(direction, normal);
    if (dot(tangent, tangent) > 1e-12) {
        return vec4(normalize(tangent), 1.0);
    }
    const vec3 fallback = normalizeOr(across, vec3(0.0));
    return vec4(fallback, dot(cross(normal, fallback), direction) < 0.0 ? -1.0 : 1.0);
}

void put(uint at, vec2 v) {
    furWords[at] = v.x;
    furWords[at + 1u] = v.y;
}
void put(uint at, vec3 v) {
    put(at, v.xy);
    furWords[at + 2u] = v.z;
}
void put(uint at, vec4 v) {
    put(at, v.xyz);
    furWords[at + 3u] = v.w;
}

// The centre and frame of the card row of `vertex`, pulled toward the strand's clump guide.
void cardRow(StrandRecord strand, Shape shape, CardRecord vertex, out vec3 centre, out mat3 basis) {
    const float t = clamp(vertex.position[1] / CARD_MESH_HEIGHT, 0.0, 1.0);
    shapeRow(shape, t, centre, basis);
#ifdef HAS_CLUMPS
    const int rows = clumpYCoordinates;
    const int clump = strand.clumpIndices;
    const int clumpRow = int(roundHalfAway(vertex.color[1]));
    if (clump >= 0 && clumpRow >= 0 && clumpRow < rows && clumpRow < attraction.length()) {
        const uint index = uint(clump) * uint(rows) + uint(clumpRow);
        if (index < uint(clumpPoints.length())) {
            const vec4 guide = clumpPoints[index];
            const float weight = clamp(attraction[clumpRow] * strand.clumpMask, 0.0, 1.0) * t * guide.w;
            centre = mix(centre, guide.xyz, weight);
        }
    }
#endif
}

// The bound of the card whose first vertex is thread `v`'s (CardBoundBuilder in C++).
void writeCardBound(uint v, uint count, uint start, StrandRecord strand, Shape shape) {
    const uint slot = (start + v) / 3u;
    if (slot >= uint(bounds.length())) {
        return;
    }
    const float infinity = uintBitsToFloat(0x7F800000u);
    vec3 low = vec3(infinity);
    vec3 high = vec3(-infinity);
    for (uint k = 0u; k < uint(cardMeshVerticesCount) && v + k < count; ++k) {
        const CardRecord vertex = card[k];
        vec3 centre;
        mat3 basis;
        cardRow(strand, shape, vertex, centre, basis);
        const vec3 position = centre + cardOffset(shape, basis, vertex.position[0], vertex.position[2]);
        low = min(low, position);
        high = max(high, position);
    }
    const vec3 middle = (low + high) * 0.5;
    const float radius = length(high - low) * 0.5;
    bounds[slot] = CardBoundRecord(middle, radius * (1.0 + 1e-5) + 1e-6 * (length(middle) + 1.0));
}

void main() {
    const int stride = furMeshBufferStride;
    const int cardVertices = cardMeshVerticesCount;
    if (stride <= 0 || stride % 4 != 0 || uint(stride) < RECORD_WORDS * 4u || cardVertices <= 0 ||
        cardVertices > card.length()) {
        return;
    }
    const uint strideWords = uint(stride) / 4u;
    const uint start = uint(max(layerVertexStartIndex, 0));
    const uint records = uint(furWords.length()) / strideWords;
    const uint room = records > start ? records - start : 0u;
    const uint count =
        min(uint(max(layerVerticesCount, 0)), min(uint(strands.length()) * uint(cardVertices), room));
    const uint v = gl_GlobalInvocationID.x;
    if (v >= count) {
        return;
    }
    const StrandRecord strand = strands[v / uint(cardVertices)];
    const CardRecord vertex = card[v % uint(cardVertices)];
    const Shape shape = shapeOf(strand);
    vec3 centre;
    mat3 basis;
    cardRow(strand, shape, vertex, centre, basis);

    const uint index = start + v;
    const uint at = index * strideWords;
    const vec3 offset = cardOffset(shape, basis, vertex.position[0], vertex.position[2]);
    const float moveWeight = vertex.color[0];
    if (WRITE_SURFACE) {
        const vec3 surfaceNormal = shape.surfaceNormal;
        const vec3 direction = normalizeOr(basis[1], surfaceNormal);
        vec3 cardNormal = normalizeOr(basis[0], surfaceNormal); // the flat card's normal: x
        if (dot(cardNormal, surfaceNormal) < 0.0) {
            cardNormal = -cardNormal;
        }
        const vec3 normal =
            normalizeOr(mix(surfaceNormal, cardNormal, clamp(sourceMeshNormalToStrandNormalPercent, 0.0, 1.0)),
                        cardNormal);
        put(at, centre + offset);
        put(at + 3u, normal);
        put(at + 6u, strandTangent(normal, direction, basis[2]));
        if (v % uint(cardVertices) == 0u) {
            writeCardBound(v, count, start, strand, shape);
        }
    }
    if (WRITE_ATTRIBUTES) {
        const vec2 uv = v2(vertex.uv);
        put(at + 10u, v4(strand.overrideColor));
        put(at + 14u, uv + v2(strand.uvOffset));
        put(at + 16u, uv * 2.0);
        put(at + 18u, v2(strand.uv));
        put(at + 20u, vec2(strand.windContribution, moveWeight));
    }
#ifdef VERLET_ENABLED
    // Node n is the row of fur vertices 2n and 2n + 1; the even one's thread writes it.
    const uint node = index / 2u;
    if (index % 2u == 0u && node < uint(restPositions.length())) {
        restPositions[node] = RestRecord(centre, strand.windContribution * moveWeight, shape.surfaceNormal,
                                         length(offset));
#ifdef INIT_VERLET
        if (node < uint(nodes.length())) {
            nodes[node] = NodeRecord(centre, 0.0, centre, 0.0, vec3(0.0), 0.0, vec3(0.0), 0.0);
        }
#endif
    }
#endif
}
