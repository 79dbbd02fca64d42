// The distance field's grid (SignedDistanceGrid) and the cell bits of a field being built
// (SignedDistanceCell), shared by the field's kernels.

uniform vec4 g_Origin;
uniform float g_CellSize;
uniform int g_NumCellsX;
uniform int g_NumCellsY;
uniform int g_NumCellsZ;

const uint INSIDE_BIT = 1u;
const uint UNREACHED_BIT = 2u;
const uint BAND_CELLS = 3u;
const float SEED_CELLS = 1.0;
const float FLOAT_MAX = uintBitsToFloat(0x7f7fffffu);
// A cell no triangle came near, outside: the bits of FLOAT_MAX without the low bits, and UNREACHED_BIT.
const uint FAR_CELL = 0x7f7ffffeu;

bool isFiniteValue(float value) { return !isinf(value) && !isnan(value); }

bool gridIsValid() {
    return isFiniteValue(g_CellSize) && g_CellSize > 0.0 && g_NumCellsX > 0 && g_NumCellsY > 0 &&
           g_NumCellsZ > 0 && isFiniteValue(g_Origin.x) && isFiniteValue(g_Origin.y) &&
           isFiniteValue(g_Origin.z);
}

int gridCells(int axis) { return axis == 0 ? g_NumCellsX : axis == 1 ? g_NumCellsY : g_NumCellsZ; }

// The grid's cells when the grid is valid and they fit in `capacity` values; else 0 (so nothing is read or
// written past a buffer).
uint gridCellsWithin(uint capacity) {
    if (!gridIsValid()) {
        return 0u;
    }
    const uint x = uint(g_NumCellsX);
    const uint y = uint(g_NumCellsY);
    const uint z = uint(g_NumCellsZ);
    if (x > capacity || y > capacity / x || z > capacity / (x * y)) {
        return 0u;
    }
    return x * y * z;
}

uint cellIndex(int x, int y, int z) {
    return uint(x) + uint(g_NumCellsX) * (uint(y) + uint(g_NumCellsY) * uint(z));
}

vec3 cellCentre(int x, int y, int z) { return g_Origin.xyz + (vec3(x, y, z) + 0.5) * g_CellSize; }

float cellDistance(uint cell) { return uintBitsToFloat(cell & ~3u); }
bool cellIsInside(uint cell) { return (cell & INSIDE_BIT) != 0u; }
bool cellIsReached(uint cell) { return (cell & UNREACHED_BIT) == 0u; }
