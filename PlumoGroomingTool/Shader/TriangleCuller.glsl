// The per-triangle test of the culling kernels (TriangleCuller in C++): strand thinning and the frustum test
// on the world-space fur vertices, per card first with "isCardCullingEnabled". Needs FurRecords.glsl, a block
// "furMeshBuffer" of float furWords[], "cardBounds" of CardBoundRecord bounds[] and "triangleCards" of
// uint cards[].

uniform int vertexBufferStride;
uniform mat4 _ORBIX_MATRIX_MVP;
uniform vec4 worldSpaceCameraPosition;
uniform int isFrustumCullingEnabled;
uniform int lodSkipStrandsCount;
uniform float lodStrandsDensity;
uniform int isCardCullingEnabled;

bool cullsCards() { return isFrustumCullingEnabled == 1 && isCardCullingEnabled == 1; }

// True when card culling is on and the sphere of triangle t's card lies wholly beyond one side of the view
// volume (-w <= x, y, z <= w).
bool cardOutside(uint t) {
    if (!cullsCards() || t >= uint(cards.length()) || cards[t] >= uint(bounds.length())) {
        return false;
    }
    const CardBoundRecord bound = bounds[cards[t]];
    const mat4 rows = transpose(_ORBIX_MATRIX_MVP);
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            const vec4 plane = side == 0 ? rows[3] + rows[axis] : rows[3] - rows[axis];
            if (dot(plane.xyz, bound.centre) + plane.w < -bound.radius * length(plane.xyz)) {
                return true;
            }
        }
    }
    return false;
}

// One strand in "lodSkipStrandsCount" and of those an even "lodStrandsDensity" share (TriangleCuller).
bool keepsStrand(uint strand) {
    const uint skip = uint(max(lodSkipStrandsCount, 1));
    if (strand % skip != 0u) {
        return false;
    }
    const uint one = 65536u;
    const uint density = lodStrandsDensity > 0.0 && lodStrandsDensity < 1.0
                             ? uint(floor(lodStrandsDensity * float(one) + 0.5))
                             : one;
    return density >= one || (((strand / skip) * density) & (one - 1u)) < density;
}

// Reads the corners (and their clip-space positions); false when the stride cannot hold a position or a
// corner lies outside the fur mesh.
bool corners(TriangleRecord triangle, out vec3 positions[3], out vec4 clip[3]) {
    if (vertexBufferStride % 4 != 0 || vertexBufferStride < 12) {
        return false;
    }
    const uint strideWords = uint(vertexBufferStride) / 4u;
    const uint count = uint(furWords.length()) / strideWords;
    for (int k = 0; k < 3; ++k) {
        if (triangle.indices[k] >= count) {
            return false;
        }
    }
    for (int k = 0; k < 3; ++k) {
        const uint at = triangle.indices[k] * strideWords;
        positions[k] = vec3(furWords[at], furWords[at + 1u], furWords[at + 2u]);
        clip[k] = isFrustumCullingEnabled == 1 ? _ORBIX_MATRIX_MVP * vec4(positions[k], 1.0) : vec4(0.0);
    }
    return true;
}

bool outsideFrustum(vec4 clip[3]) {
    for (int axis = 0; axis < 3; ++axis) {
        bool allBelow = true;
        bool allAbove = true;
        for (int k = 0; k < 3; ++k) {
            allBelow = allBelow && clip[k][axis] < -clip[k].w;
            allAbove = allAbove && clip[k][axis] > clip[k].w;
        }
        if (allBelow || allAbove) {
            return true;
        }
    }
    return false;
}

// Whether triangle t is drawn; its camera distance in `distanceToCamera` (0 when its card is culled).
bool testTriangle(uint t, TriangleRecord triangle, out float distanceToCamera) {
    distanceToCamera = 0.0;
    if (cardOutside(t)) {
        return false;
    }
    vec3 positions[3];
    vec4 clip[3];
    if (!corners(triangle, positions, clip)) {
        return false;
    }
    const vec3 centre = (positions[0] + positions[1] + positions[2]) / 3.0;
    distanceToCamera = distance(centre, worldSpaceCameraPosition.xyz);
    return keepsStrand(triangle.strand) && (isFrustumCullingEnabled != 1 || !outsideFrustum(clip));
}
