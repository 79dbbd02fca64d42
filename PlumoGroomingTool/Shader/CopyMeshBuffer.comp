// "CopyMeshBuffer" of "MeshBufferToNativeCode" (MeshBufferCopyKernel): vertex i of the raw fur mesh vertex
// buffer into record i of "copiedData" (MeshBufferData, 22 packed floats), one thread per vertex.

layout(std430) readonly buffer sourceMeshData { float sourceWords[]; };
layout(std430) writeonly buffer copiedData { float copiedWords[]; };

uniform int vertexBufferStride;

const uint RECORD_WORDS = 22u;

void main() {
    if (vertexBufferStride <= 0 || vertexBufferStride % 4 != 0 || vertexBufferStride < int(RECORD_WORDS * 4u)) {
        return;
    }
    const uint strideWords = uint(vertexBufferStride) / 4u;
    const uint count = min(uint(sourceWords.length()) / strideWords, uint(copiedWords.length()) / RECORD_WORDS);
    const uint i = gl_GlobalInvocationID.x;
    if (i >= count) {
        return;
    }
    for (uint w = 0u; w < RECORD_WORDS; ++w) {
        copiedWords[i * RECORD_WORDS + w] = sourceWords[i * strideWords + w];
    }
}
