// "BitonicSort" of "BitonicSort" (BitonicSortKernel): one compare-and-swap step of the bitonic network,
// far to near by the triangle distance, filler keys last, equal distances smaller key first.

#include "FurRecords.glsl"

layout(std430) buffer Keys { uint keys[]; };
layout(std430) readonly buffer Values { TriangleRecord triangles[]; };
uniform int count;
uniform int trianglesCount;
uniform int dim;
uniform int block;

float distanceOf(uint key, uint realKeys) {
    return key < realKeys ? triangles[key].distance : uintBitsToFloat(0xff800000u); // filler: minus infinity
}

bool before(uint a, uint b, uint realKeys) {
    const float da = distanceOf(a, realKeys);
    const float db = distanceOf(b, realKeys);
    return da > db || (da == db && a < b);
}

void main() {
    const uint n = min(uint(max(count, 0)), uint(keys.length()));
    const uint realKeys = min(uint(max(trianglesCount, 0)), uint(triangles.length()));
    const uint i = keyIndex();
    const uint j = i ^ uint(max(block, 0));
    if (i >= n || j <= i || j >= n) {
        return;
    }
    const uint ki = keys[i];
    const uint kj = keys[j];
    const bool inOrder = (i & uint(max(dim, 0))) == 0u ? !before(kj, ki, realKeys) : !before(ki, kj, realKeys);
    if (!inOrder) {
        keys[i] = kj;
        keys[j] = ki;
    }
}
