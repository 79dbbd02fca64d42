// Reads of a finished signed distance field (SignedDistanceFieldSampler in C++, which documents them): a
// block "g_SignedDistanceField_read_only" of floats (x fastest) on the grid of the dispatch's values, and
// "g_FieldFromWorld", the mesh's rigid motion since the build (unset reads as zero: no motion).

layout(std430) readonly buffer g_SignedDistanceField_read_only { float fieldCells[]; };
uniform vec3 g_Origin;
uniform float g_CellSize;
uniform int g_NumCellsX;
uniform int g_NumCellsY;
uniform int g_NumCellsZ;
uniform mat4 g_FieldFromWorld;

const int PUSH_STEPS = 4;
const float DEEP_CELLS = 1.0;
const float FLAT_GRADIENT = 1e-6;

const int FIELD_NONE = 0;  // too few cells to sample: no field collisions
const int FIELD_READY = 1;
const int FIELD_TOO_BIG = 2; // more cells than the buffer holds: the C++ class fails the dispatch

int fieldState() {
    const bool finite = !isinf(g_CellSize) && !isnan(g_CellSize) && !any(isinf(g_Origin)) &&
                        !any(isnan(g_Origin));
    if (!finite || !(g_CellSize > 0.0) || g_NumCellsX <= 0 || g_NumCellsY <= 0 || g_NumCellsZ <= 0) {
        return FIELD_NONE;
    }
    const uint cells = uint(g_NumCellsX) * uint(g_NumCellsY) * uint(g_NumCellsZ);
    if (float(g_NumCellsX) * float(g_NumCellsY) * float(g_NumCellsZ) > 4.0e9 ||
        cells > uint(fieldCells.length())) {
        return FIELD_TOO_BIG;
    }
    return g_NumCellsX >= 2 && g_NumCellsY >= 2 && g_NumCellsZ >= 2 && fieldCells.length() > 0 ? FIELD_READY
                                                                                                : FIELD_NONE;
}

ivec3 fieldSize() { return ivec3(g_NumCellsX, g_NumCellsY, g_NumCellsZ); }

// glm::mix's order of operations.
float lerp(float a, float b, float t) { return a * (1.0 - t) + b * t; }

bool fieldInside(vec3 u) {
    const vec3 last = vec3(fieldSize() - 1);
    return all(greaterThanEqual(u, vec3(0.0))) && all(lessThanEqual(u, last));
}

float fieldValue(ivec3 c) { return fieldCells[c.x + g_NumCellsX * (c.y + g_NumCellsY * c.z)]; }

// The trilinear value at cell coordinates `u`, clamped to the grid, and its slope inside the cell.
float fieldSample(vec3 u, out vec3 slope) {
    const ivec3 size = fieldSize();
    u = clamp(u, vec3(0.0), vec3(size - 1));
    const ivec3 i0 = min(ivec3(u), size - 2);
    const vec3 f = u - vec3(i0);
    float c[8]; // x + 2y + 4z
    for (int z = 0; z < 2; ++z) {
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                c[x + 2 * y + 4 * z] = fieldValue(i0 + ivec3(x, y, z));
            }
        }
    }
    const float x00 = lerp(c[0], c[1], f.x);
    const float x10 = lerp(c[2], c[3], f.x);
    const float x01 = lerp(c[4], c[5], f.x);
    const float x11 = lerp(c[6], c[7], f.x);
    const float z0 = lerp(x00, x10, f.y);
    const float z1 = lerp(x01, x11, f.y);
    slope = vec3(lerp(lerp(c[1] - c[0], c[3] - c[2], f.y), lerp(c[5] - c[4], c[7] - c[6], f.y), f.z),
                 lerp(x10 - x00, x11 - x01, f.z), z1 - z0);
    return lerp(z0, z1, f.z);
}

float fieldSample(vec3 u) {
    vec3 slope;
    return fieldSample(u, slope);
}

vec3 fieldGradient(vec3 u) {
    return vec3(fieldSample(u + vec3(0.5, 0.0, 0.0)) - fieldSample(u - vec3(0.5, 0.0, 0.0)),
                fieldSample(u + vec3(0.0, 0.5, 0.0)) - fieldSample(u - vec3(0.0, 0.5, 0.0)),
                fieldSample(u + vec3(0.0, 0.0, 0.5)) - fieldSample(u - vec3(0.0, 0.0, 0.5)));
}

// Whether the mesh moved since the build, and field to world space for directions: `fieldPrepare` sets them
// once per invocation.
bool fieldMoved = false;
mat3 worldFromField = mat3(1.0);

// The field's state (`fieldState`), with the motion worked out for `fieldPushOut`.
int fieldPrepare() {
    fieldMoved = g_FieldFromWorld[3][3] != 0.0 && g_FieldFromWorld != mat4(1.0);
    worldFromField = fieldMoved ? inverse(mat3(g_FieldFromWorld)) : mat3(1.0);
    return fieldState();
}

// The move that brings the world `worldPosition` to at least `margin` from the surface (zero when it is that
// far out already or outside the grid). Needs `fieldPrepare`.
vec3 fieldPushOut(vec3 worldPosition, float margin) {
    const bool moved = fieldMoved;
    const vec3 start = moved ? (g_FieldFromWorld * vec4(worldPosition, 1.0)).xyz : worldPosition;
    vec3 p = start;
    for (int step = 0; step < PUSH_STEPS; ++step) {
        const vec3 u = (p - g_Origin) / g_CellSize - 0.5;
        if (!fieldInside(u)) {
            break;
        }
        vec3 g;
        const float d = fieldSample(u, g);
        if (!(d < margin)) {
            break;
        }
        if (d < -g_CellSize * DEEP_CELLS) {
            g = fieldGradient(u);
        }
        const float slopeLength = sqrt(dot(g, g));
        const vec3 outward = slopeLength > FLAT_GRADIENT ? g / slopeLength : vec3(0.0, 1.0, 0.0);
        p += outward * (margin - d);
    }
    return moved ? worldFromField * (p - start) : p - start;
}
