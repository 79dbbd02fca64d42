// A strand's gust phase in [0, 1) from its root's bits, as VerletStrandSolver::gustPhase gives it: an
// integer hash, so both devices give every strand the same phase.
float gustPhase(vec3 root) {
    const uvec3 bits = floatBitsToUint(root);
    uint h = (bits.x * 0x9E3779B1u) ^ (bits.y * 0x85EBCA77u) ^ (bits.z * 0xC2B2AE3Du);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return float(h >> 8) * (1.0 / 16777216.0);
}
