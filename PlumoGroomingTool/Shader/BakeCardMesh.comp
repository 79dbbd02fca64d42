// "BakeCardMesh" of "MeshBakerFull" (MeshBakeFullKernel): card vertex i of the raw vertex buffer into
// CardVertex record i of "bakedMesh", sixteen packed floats: position, normal, tangent, colour, uv.

layout(std430) readonly buffer sourceMeshData { float sourceWords[]; };
layout(std430) writeonly buffer bakedMesh { float bakedWords[]; };

uniform int vertexBufferStride;
uniform int verticesCount;
uniform mat4 transformMatrix;
uniform mat4 rotationMatrix;

const uint RECORD_WORDS = 16u;
const uint LAYOUT_WORDS = 16u; // position, normal, tangent, colour, first UV set

void main() {
    if (vertexBufferStride % 4 != 0 || vertexBufferStride < int(LAYOUT_WORDS * 4u)) {
        return;
    }
    const uint strideWords = uint(vertexBufferStride) / 4u;
    const uint count = min(uint(max(verticesCount, 0)),
                           min(uint(sourceWords.length()) / strideWords, uint(bakedWords.length()) / RECORD_WORDS));
    const uint i = gl_GlobalInvocationID.x;
    if (i >= count) {
        return;
    }
    const uint at = i * strideWords;
    const uint to = i * RECORD_WORDS;
    const mat3 rotation = mat3(rotationMatrix);
    const vec3 position =
        (transformMatrix * vec4(sourceWords[at], sourceWords[at + 1u], sourceWords[at + 2u], 1.0)).xyz;
    const vec3 normal = rotation * vec3(sourceWords[at + 3u], sourceWords[at + 4u], sourceWords[at + 5u]);
    const vec3 tangent = rotation * vec3(sourceWords[at + 6u], sourceWords[at + 7u], sourceWords[at + 8u]);
    const float turned[10] = float[](position.x, position.y, position.z, normal.x, normal.y, normal.z,
                                     tangent.x, tangent.y, tangent.z, sourceWords[at + 9u]);
    for (uint w = 0u; w < 10u; ++w) {
        bakedWords[to + w] = turned[w];
    }
    for (uint w = 10u; w < RECORD_WORDS; ++w) { // colour and UV copied
        bakedWords[to + w] = sourceWords[at + w];
    }
}
