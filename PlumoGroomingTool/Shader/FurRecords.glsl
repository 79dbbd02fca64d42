// The records the strand kernels share with their C++ classes, byte for byte (std430 structs of 4-byte
// members, so no padding; the layout test checks them against the C++ offsets).

// MeshProperties (40 bytes): a baked source-mesh vertex.
struct MeshRecord {
    float sourceVertex[3];
    float sourceNormal[3];
    float sourceTangent[4];
};

// HairStrandStruct (228 bytes): a strand or clump guide.
struct StrandRecord {
    float bend[4];
    float scaleMatrix[16];
    float rootAndOrientationMatrix[16];
    float uv[2];
    float uvOffset[2];
    float triangles[3];
    float barycentricCoordinates[3];
    float windContribution;
    int clumpIndices;
    float clumpMask;
    float twist[4];
    float overrideColor[4];
};

// CardVertex (64 bytes): a baked card vertex.
struct CardRecord {
    float position[3];
    float normal[3];
    float tangent[4];
    float color[4];
    float uv[2];
};

// VerletRestPosition (32 bytes).
struct RestRecord {
    vec3 position;
    float windWeight;
    vec3 sourceNormal;
    float halfWidth;
};

// VerletNode (64 bytes).
struct NodeRecord {
    vec3 position;
    float strandPosition;
    vec3 previousPosition;
    float pinned;
    vec3 tangent;
    float halfWidth;
    vec3 normal;
    float restLength;
};

vec2 v2(float a[2]) { return vec2(a[0], a[1]); }
vec3 v3(float a[3]) { return vec3(a[0], a[1], a[2]); }
vec4 v4(float a[4]) { return vec4(a[0], a[1], a[2], a[3]); }
mat4 m4(float a[16]) {
    return mat4(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14],
                a[15]);
}

// CullingTriangle (20 bytes): a fur triangle of the culling kernels.
struct TriangleRecord {
    uint indices[3];
    uint strand;
    float distance;
};

// CardBound (16 bytes): the sphere around a strand card's vertices.
struct CardBoundRecord {
    vec3 centre;
    float radius;
};

// The key of an invocation of the sort kernels: groups in rows of 1024 (MergeSortShaderUtil::keyIndex).
uint keyIndex() { return gl_GlobalInvocationID.y * (256u * 1024u) + gl_GlobalInvocationID.x; }
