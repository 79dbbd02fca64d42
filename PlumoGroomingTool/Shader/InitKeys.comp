// "InitKeys" of "BitonicSort" (BitonicInitKeysKernel): key i = i for the first "count" keys.

#include "FurRecords.glsl"

layout(std430) writeonly buffer Keys { uint keys[]; };
uniform int count;

void main() {
    const uint i = keyIndex();
    if (i < min(uint(max(count, 0)), uint(keys.length()))) {
        keys[i] = i;
    }
}
