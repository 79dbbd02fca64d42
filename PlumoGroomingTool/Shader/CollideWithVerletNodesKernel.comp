// "CollideWithVerletNodesKernel" of "SDFColliderCompute" (CollideWithVerletNodesKernel documents it): one
// thread per node pushes it out of the field to the margin, with its two fur-mesh vertices.

#include "FurRecords.glsl"

layout(std430) buffer verletNodes { NodeRecord nodes[]; };
layout(std430) buffer furMeshBuffer { float furWords[]; };
#include "SignedDistanceFieldSampler.glsl"

uniform int nodesCount;
uniform float collisionMargin;
uniform int furMeshBufferStride;

const uint SURFACE_WORDS = 10u; // position, normal, tangent

void main() {
    // A stride or a grid the C++ class refuses fails its dispatch: nothing is written.
    const int stride = furMeshBufferStride;
    if (stride <= 0 || stride % 4 != 0 || uint(stride) < SURFACE_WORDS * 4u || fieldPrepare() != FIELD_READY) {
        return;
    }
    const uint i = gl_GlobalInvocationID.x;
    if (i >= min(uint(max(nodesCount, 0)), uint(nodes.length())) || nodes[i].pinned != 0.0) {
        return;
    }
    const vec3 offset = fieldPushOut(nodes[i].position, collisionMargin);
    if (offset == vec3(0.0)) {
        return;
    }
    vec3 velocity = nodes[i].position - nodes[i].previousPosition;
    const vec3 p = nodes[i].position + offset;
#ifdef USE_FORWARD_COLLISION
    const vec3 normal = normalize(offset);
    const float into = dot(velocity, normal);
    if (into < 0.0) {
        velocity -= normal * into;
    }
#endif
    nodes[i].position = p;
    nodes[i].previousPosition = p - velocity;
    const uint strideWords = uint(stride) / 4u;
    const uint vertices = uint(furWords.length()) / strideWords;
    for (uint vertex = 2u * i; vertex < min(2u * i + 2u, vertices); ++vertex) {
        const uint at = vertex * strideWords;
        furWords[at] += offset.x;
        furWords[at + 1u] += offset.y;
        furWords[at + 2u] += offset.z;
    }
}
