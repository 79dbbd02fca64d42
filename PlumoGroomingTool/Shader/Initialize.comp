// "Initialize" of "CullingComputeShader" (InitializeTrianglesKernel): triangle record t from the fur mesh's
// index list, with the number of the strand it belongs to (its run of triangles sharing vertices), and the
// card-bound slot of that strand's card.

#include "FurRecords.glsl"

layout(std430) readonly buffer meshIndexBuffer { uint indices[]; };
layout(std430) writeonly buffer triangles { TriangleRecord records[]; };
layout(std430) writeonly buffer triangleCards { uint cards[]; };

uint lowest(uint t) { return min(indices[t * 3u], min(indices[t * 3u + 1u], indices[t * 3u + 2u])); }
uint highest(uint t) { return max(indices[t * 3u], max(indices[t * 3u + 1u], indices[t * 3u + 2u])); }
bool continuesStrand(uint t) { return t > 0u && lowest(t) <= highest(t - 1u); }

void main() {
    const uint count = min(uint(indices.length()) / 3u, uint(records.length()));
    const uint t = gl_GlobalInvocationID.x;
    if (t >= count) {
        return;
    }
    uint first = lowest(t);
    uint last = highest(t);
    for (uint k = t; continuesStrand(k); --k) {
        first = min(first, lowest(k - 1u));
        last = max(last, highest(k - 1u));
    }
    for (uint k = t + 1u; k < count && continuesStrand(k); ++k) {
        first = min(first, lowest(k));
        last = max(last, highest(k));
    }
    records[t] = TriangleRecord(uint[3](indices[t * 3u], indices[t * 3u + 1u], indices[t * 3u + 2u]),
                                first / (last - first + 1u), 0.0);
    if (t < uint(cards.length())) {
        cards[t] = first / 3u;
    }
}
