/*
 * Turns a blueprint into a skinned, textured and animated mesh. The pieces' distances are blended
 * into one surface and polygonised, each surface point is given to its nearest piece, and
 * triangles are cut where pieces meet before their corners are copied into the pieces' atlas
 * tiles. Tangents are computed from the finished mesh, while the pictures and clips come from the
 * blueprint alone. The tile layout is shared by `toAtlas`, `paint` and `partAt`, so the three must
 * change together. The noise is a seeded hash, which keeps the result repeatable.
 */
#include "content/pets/PetGeometry.h"

#include "content/pets/ImplicitSurface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <tuple>

namespace content {
namespace {

/// Side of a polygonisation cell: about 7000 vertices for a pet.
constexpr float kCell = 0.02f;
/// Width of the weight falloff between neighbouring pieces.
constexpr float kWeightFalloff = 0.025f;
constexpr int kTexture = 512;
/// Margin kept inside every atlas tile, in tile units.
constexpr float kTileMargin = 0.04f;

float partDistance(const PetPart& part, const glm::vec3& p) {
    if (part.kind == PetPart::Kind::Capsule) {
        const glm::vec3 ab = part.b - part.a;
        // Clamping to the segment gives the capsule its round ends. The 1e-12 floor avoids 0/0
        // when both ends coincide, and the piece is then measured as a sphere.
        const float t = glm::clamp(glm::dot(p - part.a, ab) / std::max(glm::dot(ab, ab), 1e-12f), 0.0f, 1.0f);
        return glm::length(p - (part.a + ab * t)) - part.radius;
    }
    // The usual bound of an ellipsoid's distance: exact on the surface, good near it.
    const glm::vec3 q = p - part.a;
    // `k0` is 1 on the surface and below 1 inside. For radii of 0.1 and a point 0.2 from the
    // centre, k0 = 2 and k1 = 20, giving 2 * 1 / 20 = 0.1.
    const float k0 = glm::length(q / part.radii);
    const float k1 = glm::length(q / (part.radii * part.radii));
    // At the centre both lengths are zero, so the depth is taken from the smallest radius instead
    // of dividing by zero.
    return k1 > 1e-12f ? k0 * (k0 - 1.0f) / k1
                       : -glm::min(part.radii.x, glm::min(part.radii.y, part.radii.z));
}

// Acts as a plain minimum once the distances differ by `k` or more, and dips below it by at most k
// / 4. With a = b = 0.01 and k = 0.05, h is 0.5 and the result is 0.01 - 0.0125 = -0.0025, so the
// joint is filled out.
float smoothUnion(float a, float b, float k) {
    if (k <= 0.0f) {
        return std::min(a, b);
    }
    const float h = glm::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return glm::mix(b, a, h) - k * h * (1.0f - h);
}

// Folds the pieces in blueprint order. The smooth union depends on that order, so reordering
// pieces can change the shape. The first piece's `blend` is not used, and there must be at least
// one piece.
float bodyDistance(const PetBlueprint& pet, const glm::vec3& p) {
    float d = partDistance(pet.parts.front(), p);
    for (std::size_t i = 1; i < pet.parts.size(); ++i) {
        d = smoothUnion(d, partDistance(pet.parts[i], p), pet.parts[i].blend);
    }
    return d;
}

// Compares the plain distances without blending, so in a blended joint the boundary lies where two
// pieces are equally near. The strict comparison gives a tie to the earlier piece.
int nearestPart(const PetBlueprint& pet, const glm::vec3& p) {
    int best = 0;
    float bestDistance = partDistance(pet.parts.front(), p);
    for (std::size_t i = 1; i < pet.parts.size(); ++i) {
        const float d = partDistance(pet.parts[i], p);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

/// (u around, v along) of `p` on piece `part`, both in 0..1 except u, which may run past 1 at the seam.
glm::vec2 unroll(const PetPart& part, const glm::vec3& p) {
    if (part.kind == PetPart::Kind::Ellipsoid) {
        const glm::vec3 q = (p - part.a) / part.radii;
        // The seam, where u jumps between 0 and 1, faces -z; +z lies at u = 0.5 and +x at 0.75.
        const float u = std::atan2(q.x, q.z) / glm::two_pi<float>() + 0.5f;
        return {u, glm::clamp(q.y * 0.5f + 0.5f, 0.0f, 1.0f)};
    }
    // The two ends must differ here, because a zero-length axis has no direction to normalise.
    const glm::vec3 axis = glm::normalize(part.b - part.a);
    // The helper direction changes for a nearly vertical capsule, since the cross product with a
    // parallel vector would vanish.
    const glm::vec3 side = glm::normalize(glm::cross(
        axis, std::abs(axis.y) < 0.9f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f)));
    const glm::vec3 up = glm::cross(side, axis);
    const glm::vec3 q = p - part.a;
    const float length = glm::length(part.b - part.a);
    const float u = std::atan2(glm::dot(q, up), glm::dot(q, side)) / glm::two_pi<float>() + 0.5f;
    // v spans the round ends too. With length 0.2 and radius 0.1 the span is 0.4, so the first end
    // `a` lies at v = 0.1 / 0.4 = 0.25.
    const float v = (glm::dot(q, axis) + part.radius) / (length + 2.0f * part.radius);
    return {u, glm::clamp(v, 0.0f, 1.0f)};
}

// Piece 7 in an atlas of 5 tiles a row is in column 2 of row 1, so its origin is (0.4, 0.2).
glm::vec2 tileOrigin(int part, int tiles) {
    return glm::vec2(static_cast<float>(part % tiles), static_cast<float>(part / tiles)) /
           static_cast<float>(tiles);
}

glm::vec2 toAtlas(int part, int tiles, glm::vec2 local) {
    // Corners unrolled past the seam are pinned to the tile's edge here, so they can't reach into
    // a neighbouring tile.
    local = glm::clamp(local, 0.0f, 1.0f);
    return tileOrigin(part, tiles) +
           (kTileMargin + local * (1.0f - 2.0f * kTileMargin)) / static_cast<float>(tiles);
}

/// Smooth value noise in 0..1, one lattice hash per seed.
float noise(glm::vec3 p, unsigned seed) {
    // Unsigned arithmetic wraps by definition, so negative cells and large products still give the
    // same value on every run. The low 16 bits are scaled to 0..1.
    const auto hash = [seed](glm::ivec3 c) {
        auto h = static_cast<std::uint32_t>(c.x) * 73856093u ^ static_cast<std::uint32_t>(c.y) * 19349663u ^
                 static_cast<std::uint32_t>(c.z) * 83492791u ^ seed * 2654435761u;
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return static_cast<float>(h & 0xffffu) / 65535.0f;
    };
    const glm::vec3 floor = glm::floor(p);
    const glm::ivec3 c(floor);
    const glm::vec3 f = p - floor;
    // The eased weights have zero slope at the lattice points, which avoids visible creases
    // between noise cells.
    const glm::vec3 s = f * f * (3.0f - 2.0f * f);
    float result = 0.0f;
    // The bits of `corner` choose the low or high side on each axis. The eight weights sum to 1,
    // which keeps the result in 0..1.
    for (int corner = 0; corner < 8; ++corner) {
        const glm::ivec3 o(corner & 1, (corner >> 1) & 1, (corner >> 2) & 1);
        const glm::vec3 w = glm::mix(glm::vec3(1.0f) - s, s, glm::vec3(o));
        result += hash(c + o) * w.x * w.y * w.z;
    }
    return result;
}

/// Noise that wraps with u: sampled on a cylinder.
float tileNoise(glm::vec2 local, float scale, unsigned seed) {
    const float angle = local.x * glm::two_pi<float>();
    // The circle's circumference equals `scale`, so features are about as large around as along,
    // and u = 0 and u = 1 meet at the same point.
    const float radius = scale / glm::two_pi<float>();
    return noise(glm::vec3(std::cos(angle) * radius, std::sin(angle) * radius, local.y * scale), seed);
}

glm::vec3 surfaceColor(const PetBlueprint& pet, PetSurface surface) {
    switch (surface) {
    case PetSurface::Coat:
    case PetSurface::Face:
    case PetSurface::Skin:
        return pet.coatColor;
    case PetSurface::Belly:
        return pet.bellyColor;
    case PetSurface::Marking:
        return pet.markingColor;
    case PetSurface::Eye:
        return {0.06f, 0.05f, 0.05f};
    case PetSurface::Nose:
        return {0.10f, 0.07f, 0.07f};
    case PetSurface::Mouth:
        return {0.42f, 0.16f, 0.18f};
    case PetSurface::Tusk:
        return {0.95f, 0.92f, 0.82f};
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return pet.coatColor;
}

/// The washed colour of piece `part` at tile coordinate `local`.
glm::vec3 washedColor(const PetBlueprint& pet, int part, glm::vec2 local) {
    const PetSurface surface = pet.parts[static_cast<std::size_t>(part)].surface;
    glm::vec3 color = surfaceColor(pet, surface);
    // Each piece gets its own seed, so pieces do not repeat one pattern: with pet seed 1, piece 3
    // uses 22.
    const unsigned seed = pet.seed + static_cast<unsigned>(part) * 7u;
    const bool coat = surface == PetSurface::Coat || surface == PetSurface::Face;
    if (coat && pet.pattern == PetPattern::Patches && tileNoise(local, 5.0f, seed) > 0.66f) {
        color = pet.markingColor;
    }
    if (coat && pet.pattern == PetPattern::Stripes) {
        // 38 radians along v make about six stripes. The noise shifts them by up to 6 radians,
        // nearly a whole period, and the inner sine makes two full turns around u, so the stripes
        // still join at the seam.
        const float wave = std::sin(local.y * 38.0f + tileNoise(local, 4.0f, seed) * 6.0f +
                                    std::sin(local.x * glm::two_pi<float>() * 2.0f) * 0.8f);
        // Only the upper part of the wave takes the marking colour, with a soft edge between 0.55
        // and 0.8.
        color = glm::mix(color, pet.markingColor, glm::smoothstep(0.55f, 0.8f, wave));
    }
    const float grain = tileNoise(local, 24.0f, seed + 1u);
    // The grain scales the colour by 0.92 to 1.08; a channel pushed above 1 is clamped when
    // `paint` stores it.
    return color * (0.92f + 0.16f * grain);
}

glm::vec3 dirtyColor(const PetBlueprint& pet, int part, glm::vec2 local, glm::vec3 washed) {
    // Mud on an eye would turn it into a brown blot.
    if (pet.parts[static_cast<std::size_t>(part)].surface == PetSurface::Eye) {
        return washed;
    }
    const glm::vec3 mud(0.33f, 0.25f, 0.16f);
    const float blotch = tileNoise(local, 6.0f, pet.seed + 1000u + static_cast<unsigned>(part));
    // Mud covers between 25 % of the colour, where the noise is at most 0.45, and 85 %, where it
    // is at least 0.7, so no furred part looks fully clean.
    const float amount = 0.25f + 0.6f * glm::smoothstep(0.45f, 0.7f, blotch);
    return glm::mix(washed * 0.8f, mud, amount);
}

void paint(const PetBlueprint& pet, PetGeometry& geometry) {
    const int tiles = PetGeometry::atlasTiles(pet.parts.size());
    for (PetImage* image : {&geometry.washed, &geometry.dirty}) {
        image->width = kTexture;
        image->height = kTexture;
        // Filling with 255 makes the pictures opaque, because the loop below writes only the first
        // three channels.
        image->rgba.assign(static_cast<std::size_t>(kTexture * kTexture * 4), 255);
    }
    const float tileSize = 1.0f / static_cast<float>(tiles);
    for (int y = 0; y < kTexture; ++y) {
        for (int x = 0; x < kTexture; ++x) {
            // Colours are taken at pixel centres. Row 0 has the lowest v, as `PetImage` requires.
            const glm::vec2 uv((static_cast<float>(x) + 0.5f) / kTexture,
                               (static_cast<float>(y) + 0.5f) / kTexture);
            const glm::ivec2 tile = glm::min(glm::ivec2(uv / tileSize), glm::ivec2(tiles - 1));
            const int part = tile.y * tiles + tile.x;
            // Tiles past the last piece keep these plain coat colours.
            glm::vec3 washed = pet.coatColor;
            glm::vec3 dirty = pet.coatColor * 0.7f;
            if (part < static_cast<int>(pet.parts.size())) {
                const glm::vec2 inTile = (uv - glm::vec2(tile) * tileSize) / tileSize;
                // The inverse of the mapping in `toAtlas`. Margin pixels fall outside 0..1 and are
                // clamped to the edge: 0.02 of a tile gives -0.02 / 0.92, which becomes 0.
                // Filtering near a tile's edge thus finds the same piece's colours.
                const glm::vec2 local = (inTile - kTileMargin) / (1.0f - 2.0f * kTileMargin);
                washed = washedColor(pet, part, glm::clamp(local, 0.0f, 1.0f));
                dirty = dirtyColor(pet, part, glm::clamp(local, 0.0f, 1.0f), washed);
            }
            const auto at = static_cast<std::size_t>((y * kTexture + x) * 4);
            for (int c = 0; c < 3; ++c) {
                geometry.washed.rgba[at + static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>(std::lround(glm::clamp(washed[c], 0.0f, 1.0f) * 255.0f));
                geometry.dirty.rgba[at + static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>(std::lround(glm::clamp(dirty[c], 0.0f, 1.0f) * 255.0f));
            }
        }
    }
}

/// Skin weights of a point: each piece pulls its bone by how close the point is to it.
std::pair<glm::u16vec4, glm::vec4> skinWeights(const PetBlueprint& pet, const glm::vec3& p) {
    // Pieces bound to the same bone add up here, so every piece's `bone` must be a valid index
    // into `bones`.
    std::vector<float> perBone(pet.bones.size(), 0.0f);
    float nearest = 1e9f;
    std::vector<float> distances(pet.parts.size());
    for (std::size_t i = 0; i < pet.parts.size(); ++i) {
        distances[i] = partDistance(pet.parts[i], p);
        nearest = std::min(nearest, distances[i]);
    }
    for (std::size_t i = 0; i < pet.parts.size(); ++i) {
        // Subtracting the nearest distance gives the closest piece a pull of exactly 1, so the
        // total can't underflow to zero far from the body. A piece 0.025 farther pulls with 0.37,
        // one 0.1 farther with 0.02.
        perBone[static_cast<std::size_t>(pet.parts[i].bone)] +=
            std::exp(-(distances[i] - nearest) / kWeightFalloff);
    }
    std::vector<std::pair<float, int>> ranked;
    for (std::size_t b = 0; b < perBone.size(); ++b) {
        ranked.emplace_back(perBone[b], static_cast<int>(b));
    }
    // Strongest first; equal weights keep the lower bone first, so the order never depends on the sort.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // A pet with fewer than four bones leaves the remaining slots at bone 0 with weight 0.
    ranked.resize(std::min<std::size_t>(ranked.size(), 4));
    const auto& best = ranked;
    float total = 0.0f;
    for (const auto& slot : best) {
        total += slot.first;
    }
    glm::u16vec4 joints(0);
    glm::vec4 weights(0.0f);
    for (int i = 0; i < static_cast<int>(best.size()); ++i) {
        const auto& slot = best[static_cast<std::size_t>(i)];
        const float w = slot.first / total;
        // Tiny influences are dropped so that no vertex follows a far bone.
        if (w >= 0.01f) {
            joints[i] = static_cast<std::uint16_t>(slot.second);
            weights[i] = w;
        }
    }
    // Dropping small shares leaves a sum below 1, so the rest are scaled up again. The strongest
    // of at most four shares is at least a quarter and is kept, so the divisor is not zero.
    return {joints, weights / (weights.x + weights.y + weights.z + weights.w)};
}

glm::vec4 quat(const glm::vec3& axis, float degrees) {
    const glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    // The components are written out in the x, y, z, w order that `PetClip` keeps, whatever order
    // the quaternion type stores.
    return {q.x, q.y, q.z, q.w};
}

// Takes `keys` + 1 samples so that both ends of the clip are keyed: 12 over 2.4 seconds gives 13
// keys, 0.2 seconds apart. `value` receives the fraction of the clip, not seconds.
PetClip::Channel sampled(int bone, PetClip::Channel::Path path, float duration, int keys,
                         const std::function<glm::vec4(float)>& value) {
    PetClip::Channel channel{bone, path, {}, {}};
    for (int k = 0; k <= keys; ++k) {
        const float u = static_cast<float>(k) / static_cast<float>(keys);
        channel.times.push_back(u * duration);
        channel.values.push_back(value(u));
    }
    return channel;
}

// The bones are found by name, and a missing one would put -1 into its channel, so a blueprint
// needs "Spine", "Chest", "Tail" and "Head".
std::vector<PetClip> clipsOf(const PetBlueprint& pet) {
    using Path = PetClip::Channel::Path;
    const float tau = glm::two_pi<float>();
    const int spine = pet.boneIndex("Spine");
    const int chest = pet.boneIndex("Chest");
    const int tail = pet.boneIndex("Tail");
    const int head = pet.boneIndex("Head");
    PetClip idle{"Idle", {}};
    // One whole sine period starts and ends at scale 1, so the breath can repeat without a jump.
    idle.channels.push_back(sampled(chest, Path::Scale, 2.4f, 12, [&](float u) {
        const float breath = 0.025f * std::sin(tau * u);
        return glm::vec4(1.0f + breath, 1.0f + breath, 1.0f, 0.0f);
    }));
    // Two swings over 12 steps put the keys 60 degrees of phase apart, so the largest keyed angle
    // is 20 * 0.866 = 17.3 degrees.
    idle.channels.push_back(sampled(tail, Path::Rotation, 2.4f, 12, [&](float u) {
        return quat({0.0f, 1.0f, 0.0f}, 20.0f * std::sin(2.0f * tau * u));
    }));
    PetClip shake{"Shake", {}};
    // Four swings over 16 steps give four keys a swing, which land on the peaks and zero
    // crossings; changing either number can miss the peaks. The factor 1 - u fades the motion to
    // rest, so the first peak is 14 * 0.9375 = 13.1 degrees.
    shake.channels.push_back(sampled(spine, Path::Rotation, 0.8f, 16, [&](float u) {
        return quat({0.0f, 0.0f, 1.0f}, 14.0f * (1.0f - u) * std::sin(4.0f * tau * u));
    }));
    // The phase offset keeps the head out of step with the spine. It starts turned by 20 *
    // sin(0.6) = 11.3 degrees, but still ends at rest.
    shake.channels.push_back(sampled(head, Path::Rotation, 0.8f, 16, [&](float u) {
        return quat({0.0f, 0.0f, 1.0f}, 20.0f * (1.0f - u) * std::sin(4.0f * tau * u + 0.6f));
    }));
    PetClip wiggle{"WiggleIdle", {}};
    // Spine and tail make whole numbers of swings, so both end where they began.
    wiggle.channels.push_back(sampled(spine, Path::Rotation, 1.0f, 12, [&](float u) {
        return quat({0.0f, 1.0f, 0.0f}, 10.0f * std::sin(tau * u));
    }));
    wiggle.channels.push_back(sampled(tail, Path::Rotation, 1.0f, 12, [&](float u) {
        return quat({0.0f, 1.0f, 0.0f}, 35.0f * std::sin(2.0f * tau * u));
    }));
    return {idle, shake, wiggle};
}

/// Per-vertex tangents from the texture coordinates of the triangles around each vertex.
void addTangents(PetGeometry& geometry) {
    std::vector<glm::vec3> alongU(geometry.positions.size(), glm::vec3(0.0f));
    std::vector<glm::vec3> alongV(geometry.positions.size(), glm::vec3(0.0f));
    for (std::size_t t = 0; t + 2 < geometry.indices.size(); t += 3) {
        const auto a = static_cast<std::size_t>(geometry.indices[t]);
        const auto b = static_cast<std::size_t>(geometry.indices[t + 1]);
        const auto c = static_cast<std::size_t>(geometry.indices[t + 2]);
        const glm::vec3 e1 = geometry.positions[b] - geometry.positions[a];
        const glm::vec3 e2 = geometry.positions[c] - geometry.positions[a];
        const glm::vec2 d1 = geometry.uvs[b] - geometry.uvs[a];
        const glm::vec2 d2 = geometry.uvs[c] - geometry.uvs[a];
        const float det = d1.x * d2.y - d2.x * d1.y;
        // A triangle without area in the atlas, for instance one flattened by the clamp in
        // `toAtlas`, has no u direction, and dividing by its determinant would spoil the sums of
        // its corners.
        if (std::abs(det) < 1e-12f) {
            continue;
        }
        // Solves the two edges, written as steps in u and v, for the directions in space along
        // which u and v grow.
        const glm::vec3 u = (e1 * d2.y - e2 * d1.y) / det;
        const glm::vec3 v = (e2 * d1.x - e1 * d2.x) / det;
        for (const std::size_t corner : {a, b, c}) {
            alongU[corner] += u;
            alongV[corner] += v;
        }
    }
    geometry.tangents.clear();
    for (std::size_t i = 0; i < geometry.positions.size(); ++i) {
        const glm::vec3& n = geometry.normals[i];
        // Removing the part along the normal keeps the tangent in the surface's plane.
        glm::vec3 t = alongU[i] - n * glm::dot(n, alongU[i]);
        // With no usable u direction left, any unit vector across the normal will do; the
        // reference axis is chosen so that it isn't parallel to the normal.
        if (glm::dot(t, t) < 1e-20f) {
            t = glm::cross(std::abs(n.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 1.0f),
                           n);
        }
        t = glm::normalize(t);
        const float w = glm::dot(glm::cross(n, t), alongV[i]) < 0.0f ? -1.0f : 1.0f;
        geometry.tangents.emplace_back(t, w);
    }
}

} // namespace

// The smallest square grid that holds all pieces: 16 need 4 a side, 20 need 5. At least 1 is
// returned, so that callers can divide by it.
int PetGeometry::atlasTiles(std::size_t parts) {
    return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(parts)))));
}

float PetGeometry::distance(const PetPart& part, glm::vec3 p) {
    return partDistance(part, p);
}

int PetGeometry::partAt(const PetBlueprint& blueprint, glm::vec2 uv) {
    const int tiles = atlasTiles(blueprint.parts.size());
    // Written as a negated test so that NaN coordinates are rejected too.
    if (!(uv.x >= 0.0f && uv.y >= 0.0f && uv.x < 1.0f && uv.y < 1.0f)) {
        return -1;
    }
    // With 5 tiles a row, (0.5, 0.3) scales to (2.5, 1.5), which is tile (2, 1) and piece 7. A
    // tile's margin counts as its piece.
    const glm::ivec2 tile(uv * static_cast<float>(tiles));
    const int part = tile.y * tiles + tile.x;
    return part < static_cast<int>(blueprint.parts.size()) ? part : -1;
}

PetGeometry PetGeometry::generate(const PetBlueprint& pet) {
    glm::vec3 lower(1e9f);
    glm::vec3 upper(-1e9f);
    for (const PetPart& part : pet.parts) {
        const glm::vec3 extent = part.kind == PetPart::Kind::Capsule ? glm::vec3(part.radius) : part.radii;
        lower = glm::min(lower, glm::min(part.a, part.b) - extent);
        upper = glm::max(upper, glm::max(part.a, part.b) + extent);
    }
    // Blending can push the surface slightly outside the pieces' own bounds; three cells, 0.06
    // units, leave room for that on each side.
    const glm::vec3 margin(3.0f * kCell);
    const ImplicitSurface surface = ImplicitSurface::polygonise(
        [&pet](const glm::vec3& p) { return bodyDistance(pet, p); }, lower - margin, upper + margin, kCell);

    // Each piece covers the surface where it is the nearest piece. A triangle whose corners lie on
    // different pieces is cut along that boundary, so that small pieces (eyes, nose, tusks) keep their
    // round outline instead of the staircase of whole triangles.
    std::vector<glm::vec3> points = surface.positions;
    // Cuts and centres are appended to `points` and `normals` together, so one index serves both.
    // `pieceOf` covers only the original points, so `cutOf` must not be given a cut or centre.
    std::vector<glm::vec3> normals = surface.normals;
    std::vector<int> pieceOf;
    pieceOf.reserve(points.size());
    for (const glm::vec3& p : points) {
        pieceOf.push_back(nearestPart(pet, p));
    }
    std::map<std::pair<int, int>, int> cuts;
    // The point of edge a-b where the pieces of its two ends are equally near, found by bisection along
    // the edge from its lower-numbered end, so that both triangles of the edge share it.
    const auto cutOf = [&](int a, int b) {
        // Ordering the ends gives both triangles of an edge the same key and the same bisection.
        if (a > b) {
            std::swap(a, b);
        }
        if (const auto found = cuts.find({a, b}); found != cuts.end()) {
            return found->second;
        }
        const PetPart& near = pet.parts[static_cast<std::size_t>(pieceOf[static_cast<std::size_t>(a)])];
        const PetPart& far = pet.parts[static_cast<std::size_t>(pieceOf[static_cast<std::size_t>(b)])];
        const glm::vec3 pa = points[static_cast<std::size_t>(a)];
        const glm::vec3 pb = points[static_cast<std::size_t>(b)];
        float low = 0.0f;
        float high = 1.0f;
        // `low` stays on the first end's side and `high` on the other's. Sixteen halvings narrow
        // the cut to 1/65536 of the edge.
        for (int step = 0; step < 16; ++step) {
            const float mid = 0.5f * (low + high);
            const glm::vec3 p = glm::mix(pa, pb, mid);
            (partDistance(near, p) <= partDistance(far, p) ? low : high) = mid;
        }
        const float t = 0.5f * (low + high);
        const int index = static_cast<int>(points.size());
        points.push_back(glm::mix(pa, pb, t));
        normals.push_back(glm::normalize(
            glm::mix(normals[static_cast<std::size_t>(a)], normals[static_cast<std::size_t>(b)], t)));
        cuts.emplace(std::make_pair(a, b), index);
        return index;
    };

    PetGeometry geometry;
    const int tiles = atlasTiles(pet.parts.size());
    // A surface point is copied once per tile (and seam side) its triangles use.
    std::map<std::tuple<int, int, int>, int> copies;
    const auto copyOf = [&](int point, int part, int turn, glm::vec2 local) {
        // The same point, piece and turn give the same texture coordinate, so the copy can be
        // shared; a different piece or seam side needs its own vertex.
        const auto key = std::make_tuple(point, part, turn);
        if (const auto found = copies.find(key); found != copies.end()) {
            return found->second;
        }
        const int index = static_cast<int>(geometry.positions.size());
        const glm::vec3& p = points[static_cast<std::size_t>(point)];
        geometry.positions.push_back(p);
        geometry.normals.push_back(normals[static_cast<std::size_t>(point)]);
        geometry.uvs.push_back(toAtlas(part, tiles, local));
        const auto [joints, weights] = skinWeights(pet, p);
        // All per-vertex arrays grow together here except the tangents, which `addTangents` fills
        // once the mesh is complete.
        geometry.joints.push_back(joints);
        geometry.weights.push_back(weights);
        copies.emplace(key, index);
        return index;
    };
    const auto emit = [&](int part, std::array<int, 3> corner) {
        const PetPart& piece = pet.parts[static_cast<std::size_t>(part)];
        const float u0 = unroll(piece, points[static_cast<std::size_t>(corner[0])]).x;
        for (const int point : corner) {
            glm::vec2 local = unroll(piece, points[static_cast<std::size_t>(point)]);
            // Across the seam the corner is unrolled on the first corner's side.
            const int turn = local.x - u0 > 0.5f ? -1 : (u0 - local.x > 0.5f ? 1 : 0);
            // If the first corner is at u = 0.97 and this one at 0.03, the turn is 1 and u becomes
            // 1.03, pinned to 1 later. Left at 0.03, the triangle would stretch back across the
            // whole tile.
            local.x += static_cast<float>(turn);
            geometry.indices.push_back(copyOf(point, part, turn, local));
        }
    };
    for (std::size_t t = 0; t + 2 < surface.indices.size(); t += 3) {
        const std::array<int, 3> c{surface.indices[t], surface.indices[t + 1], surface.indices[t + 2]};
        const auto piece = [&](int i) {
            return pieceOf[static_cast<std::size_t>(c[static_cast<std::size_t>(i % 3)])];
        };
        const auto at = [&](int i) { return c[static_cast<std::size_t>(i % 3)]; };
        if (piece(0) == piece(1) && piece(1) == piece(2)) {
            emit(piece(0), c);
        } else if (piece(0) != piece(1) && piece(1) != piece(2) && piece(2) != piece(0)) {
            // Three pieces meet: each corner keeps the quad up to the edges' cuts and the cuts' centre.
            const std::array<int, 3> edge{cutOf(at(0), at(1)), cutOf(at(1), at(2)), cutOf(at(2), at(0))};
            // Taken after the three cuts, since making a cut can itself append a point. The centre
            // lies inside this triangle, so no neighbour has to share it.
            const int centre = static_cast<int>(points.size());
            glm::vec3 p(0.0f);
            glm::vec3 n(0.0f);
            for (const int e : edge) {
                p += points[static_cast<std::size_t>(e)] / 3.0f;
                n += normals[static_cast<std::size_t>(e)];
            }
            points.push_back(p);
            normals.push_back(glm::normalize(n));
            for (int i = 0; i < 3; ++i) {
                const int before = edge[static_cast<std::size_t>((i + 2) % 3)];
                // Two triangles fill the corner's quad, six in all for the three corners, and they
                // keep the winding of the original triangle.
                emit(piece(i), {at(i), edge[static_cast<std::size_t>(i)], centre});
                emit(piece(i), {at(i), centre, before});
            }
        } else {
            // Two pieces: the odd corner keeps the triangle up to the cuts of its two edges.
            const int odd = piece(1) == piece(2) ? 0 : (piece(0) == piece(2) ? 1 : 2);
            // For pieces 4, 4, 9 the odd corner is 2: `next` lies on edge 2-0 and `previous` on
            // edge 1-2.
            const int next = cutOf(at(odd), at(odd + 1));
            const int previous = cutOf(at(odd + 2), at(odd));
            emit(piece(odd), {at(odd), next, previous});
            // The remaining quad belongs to the other piece and is split in two. Both sides use
            // the same cut positions, so no crack opens along the boundary.
            emit(piece(odd + 1), {next, at(odd + 1), at(odd + 2)});
            emit(piece(odd + 1), {next, at(odd + 2), previous});
        }
    }
    // Must follow the last `emit`, because tangents are summed over all triangles that share a
    // vertex.
    addTangents(geometry);
    paint(pet, geometry);
    geometry.clips = clipsOf(pet);
    return geometry;
}

} // namespace content
