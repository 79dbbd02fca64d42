// "ConstructSignedDistanceField" of "SDFColliderCompute" (ConstructSignedDistanceFieldKernel): one invocation
// per triangle. It lowers the distance of the cells within BAND_CELLS of its bounds to their distance from
// it and flips the inside parity of the cells below it, with the C++ class's fill rule (in double precision,
// so the two triangles of a shared edge see exactly opposite edge values). Cells are shared: every write is
// atomic.

#include "FurRecords.glsl"
#include "SignedDistanceGrid.glsl"

layout(std430) buffer g_SignedDistanceField { uint fieldCells[]; };
layout(std430) readonly buffer g_TrimeshVertexIndices { uint triangleIndices[]; };
layout(std430) readonly buffer collMeshVertexPositions { MeshRecord meshVertices[]; };

uniform mat4 rootMatrix;
uniform int numTriangles;

// Lowers the distance bits of a cell to `distance`, keeping its parity; `old` is the cell as last read.
void lowerDistance(uint cell, uint old, float distance) {
    const uint bits = floatBitsToUint(distance) & ~3u;
    while ((old & ~INSIDE_BIT) > bits) {
        const uint seen = atomicCompSwap(fieldCells[cell], old, bits | (old & INSIDE_BIT));
        if (seen == old) {
            break;
        }
        old = seen;
    }
}

vec3 closestPointOnSegment(vec3 p, vec3 a, vec3 b) {
    const vec3 ab = b - a;
    const float lengthSquared = dot(ab, ab);
    const float t = lengthSquared > 0.0 ? clamp(dot(p - a, ab) / lengthSquared, 0.0, 1.0) : 0.0;
    return a + ab * t;
}

vec3 closestPointOnTriangle(vec3 p, vec3 a, vec3 b, vec3 c) {
    const vec3 ab = b - a;
    const vec3 ac = c - a;
    if (length(cross(ab, ac)) <= 1e-12) {
        const vec3 onAb = closestPointOnSegment(p, a, b);
        const vec3 onBc = closestPointOnSegment(p, b, c);
        const vec3 onCa = closestPointOnSegment(p, c, a);
        vec3 best = onAb;
        if (distance(p, onBc) < distance(p, best)) {
            best = onBc;
        }
        if (distance(p, onCa) < distance(p, best)) {
            best = onCa;
        }
        return best;
    }
    const vec3 ap = p - a;
    const float d1 = dot(ab, ap);
    const float d2 = dot(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) {
        return a;
    }
    const vec3 bp = p - b;
    const float d3 = dot(ab, bp);
    const float d4 = dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) {
        return b;
    }
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
        return a + ab * (d1 / (d1 - d3));
    }
    const vec3 cp = p - c;
    const float d5 = dot(ab, cp);
    const float d6 = dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) {
        return c;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
        return a + ac * (d2 / (d2 - d6));
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0) {
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    }
    const float denominator = 1.0 / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

// Cells [from, to] clipped to a grid of `cells` cells, as (from, to); empty when from > to.
ivec2 clipCells(double from, double to, int cells) {
    from = max(from, 0.0LF);
    to = min(to, double(cells - 1));
    return from <= to ? ivec2(int(from), int(to)) : ivec2(0, -1);
}

const float BOUND_MARGIN = 1e-5;

float outsideBounds(float lowest, float highest, float centre) {
    return max(0.0, max(lowest - centre, centre - highest));
}

// The cells whose centres lie within BAND_CELLS of the triangle's bounds; a cell's distance is computed only
// when a lower bound of it (to the bounds, to the plane, less a rounding margin) is below the cell's own.
void writeDistances(vec3 a, vec3 b, vec3 c) {
    const vec3 low = (min(a, min(b, c)) - g_Origin.xyz) / g_CellSize;
    const vec3 high = (max(a, max(b, c)) - g_Origin.xyz) / g_CellSize;
    ivec2 range[3];
    for (int axis = 0; axis < 3; ++axis) {
        range[axis] = clipCells(double(floor(low[axis])) - double(BAND_CELLS),
                                double(floor(high[axis])) + double(BAND_CELLS), gridCells(axis));
    }
    const vec3 lowest = min(a, min(b, c));
    const vec3 highest = max(a, max(b, c));
    const vec3 normal = cross(b - a, c - a);
    const float area = length(normal);
    const vec3 unitNormal = area > 0.0 ? normal / area : vec3(0.0);
    const vec3 reach = max(abs(lowest), abs(highest)) + abs(g_Origin.xyz) + float(BAND_CELLS + 1u) * g_CellSize;
    const float margin = BOUND_MARGIN * max(reach.x, max(reach.y, reach.z));
    const float band = float(BAND_CELLS) * g_CellSize;
    const float band2 = band * band;
    for (int z = range[2].x; z <= range[2].y; ++z) {
        const float oz = outsideBounds(lowest.z, highest.z, cellCentre(0, 0, z).z);
        if (oz * oz > band2) {
            continue;
        }
        for (int y = range[1].x; y <= range[1].y; ++y) {
            const float oy = outsideBounds(lowest.y, highest.y, cellCentre(0, y, 0).y);
            if (oy * oy + oz * oz > band2) {
                continue;
            }
            for (int x = range[0].x; x <= range[0].y; ++x) {
                const vec3 centre = cellCentre(x, y, z);
                const float ox = outsideBounds(lowest.x, highest.x, centre.x);
                const float bounds2 = ox * ox + oy * oy + oz * oz;
                if (bounds2 > band2) {
                    continue;
                }
                const float bound = max(sqrt(bounds2), abs(dot(unitNormal, centre - a))) - margin;
                const uint index = cellIndex(x, y, z);
                const uint old = fieldCells[index];
                if (bound < cellDistance(old)) {
                    lowerDistance(index, old, distance(centre, closestPointOnTriangle(centre, a, b, c)));
                }
            }
        }
    }
}

// Points of the xz plane as (x, z).
bool planeLess(dvec2 a, dvec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

double planeCross(dvec2 origin, dvec2 to, dvec2 p) {
    precise double value = (to.x - origin.x) * (p.y - origin.y) - (to.y - origin.y) * (p.x - origin.x);
    return value;
}

// Positive when p lies left of the edge; from the edge's lower end, so both triangles of an edge agree.
double edgeValue(dvec2 from, dvec2 to, dvec2 p) {
    return planeLess(from, to) ? planeCross(from, to, p) : -planeCross(to, from, p);
}

bool ownsEdge(dvec2 from, dvec2 to) { return to.y < from.y || (to.y == from.y && to.x > from.x); }

bool covers(double value, dvec2 from, dvec2 to) { return value > 0.0LF || (value == 0.0LF && ownsEdge(from, to)); }

ivec2 columns(double low, double high, double origin, int cells) {
    const double cell = double(g_CellSize);
    return clipCells(ceil((low - origin) / cell - 0.5LF), floor((high - origin) / cell - 0.5LF), cells);
}

void flipParities(vec3 a, vec3 b, vec3 c) {
    dvec2 p0 = dvec2(a.x, a.z);
    dvec2 p1 = dvec2(b.x, b.z);
    dvec2 p2 = dvec2(c.x, c.z);
    double y0 = double(a.y);
    double y1 = double(b.y);
    double y2 = double(c.y);
    const double area = planeCross(p0, p1, p2);
    if (area == 0.0LF) {
        return; // seen edge-on from above: no column passes through it
    }
    if (area < 0.0LF) {
        const dvec2 p = p1;
        p1 = p2;
        p2 = p;
        const double y = y1;
        y1 = y2;
        y2 = y;
    }
    const double cell = double(g_CellSize);
    const ivec2 xs = columns(min(p0.x, min(p1.x, p2.x)), max(p0.x, max(p1.x, p2.x)), double(g_Origin.x),
                             g_NumCellsX);
    const ivec2 zs = columns(min(p0.y, min(p1.y, p2.y)), max(p0.y, max(p1.y, p2.y)), double(g_Origin.z),
                             g_NumCellsZ);
    for (int z = zs.x; z <= zs.y; ++z) {
        for (int x = xs.x; x <= xs.y; ++x) {
            const dvec2 column = dvec2(double(g_Origin.x) + (double(x) + 0.5LF) * cell,
                                       double(g_Origin.z) + (double(z) + 0.5LF) * cell);
            const double w0 = edgeValue(p1, p2, column);
            const double w1 = edgeValue(p2, p0, column);
            const double w2 = edgeValue(p0, p1, column);
            if (!covers(w0, p1, p2) || !covers(w1, p2, p0) || !covers(w2, p0, p1)) {
                continue;
            }
            precise double height = (w0 * y0 + w1 * y1 + w2 * y2) / (w0 + w1 + w2);
            const ivec2 below = clipCells(0.0LF, ceil((height - double(g_Origin.y)) / cell - 0.5LF) - 1.0LF,
                                          g_NumCellsY);
            for (int y = below.x; y <= below.y; ++y) {
                atomicXor(fieldCells[cellIndex(x, y, z)], INSIDE_BIT);
            }
        }
    }
}

void main() {
    const uint t = gl_GlobalInvocationID.x;
    if (gridCellsWithin(uint(fieldCells.length())) == 0u ||
        t >= min(uint(max(numTriangles, 0)), uint(triangleIndices.length()) / 3u)) {
        return;
    }
    vec3 corners[3];
    for (uint k = 0u; k < 3u; ++k) {
        const uint index = triangleIndices[3u * t + k];
        if (index >= uint(meshVertices.length())) {
            return;
        }
        const float[3] v = meshVertices[index].sourceVertex;
        corners[k] = (rootMatrix * vec4(v[0], v[1], v[2], 1.0)).xyz;
    }
    writeDistances(corners[0], corners[1], corners[2]);
    flipParities(corners[0], corners[1], corners[2]);
}
