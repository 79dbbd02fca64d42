// Compiled once per SIMD target: Highway includes this file again for every instruction set it builds.
//
// Every expression here mirrors one of `StrandShape` or of the strand kernel's rows operation for operation
// (glm's dot is (x + y) + z, its normalize v × (1 / √(v·v)), its mix a × (1 − t) + b × t, its min and max
// comparisons), multiplications by the zero components of constant vectors included, so that signed zeros
// come out alike too; a != is Not(Eq), which holds for NaN as C++'s does.
#include "PlumoGroomingTool/Shader/StrandRowLanes.h"

#include "PlumoGroomingTool/runtime/FurMeshCreator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// The lanes are kept in structs, which the length-agnostic targets (SVE, RVV) cannot; their CPUs run the
// fixed-width targets (NEON) instead.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128 | HWY_RVV)
#endif
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "PlumoGroomingTool/Shader/StrandRowLanes.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace PlumoGroomingTool::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<float>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;
constexpr std::size_t MAX = StrandRowLanes::MAX_STRANDS;

struct V3 {
    V x, y, z;
};
/// Three columns.
struct M3 {
    V3 c[3];
};

HWY_INLINE V3 add(const V3& a, const V3& b) {
    return {hn::Add(a.x, b.x), hn::Add(a.y, b.y), hn::Add(a.z, b.z)};
}
HWY_INLINE V3 sub(const V3& a, const V3& b) {
    return {hn::Sub(a.x, b.x), hn::Sub(a.y, b.y), hn::Sub(a.z, b.z)};
}
HWY_INLINE V3 scale(const V3& a, V s) {
    return {hn::Mul(a.x, s), hn::Mul(a.y, s), hn::Mul(a.z, s)};
}
HWY_INLINE V3 divide(const V3& a, V s) {
    return {hn::Div(a.x, s), hn::Div(a.y, s), hn::Div(a.z, s)};
}
HWY_INLINE V dot(const V3& a, const V3& b) {
    return hn::Add(hn::Add(hn::Mul(a.x, b.x), hn::Mul(a.y, b.y)), hn::Mul(a.z, b.z));
}
HWY_INLINE V3 cross(const V3& a, const V3& b) {
    return {hn::Sub(hn::Mul(a.y, b.z), hn::Mul(b.y, a.z)), hn::Sub(hn::Mul(a.z, b.x), hn::Mul(b.z, a.x)),
            hn::Sub(hn::Mul(a.x, b.y), hn::Mul(b.x, a.y))};
}
HWY_INLINE V3 select(M m, const V3& a, const V3& b) {
    return {hn::IfThenElse(m, a.x, b.x), hn::IfThenElse(m, a.y, b.y), hn::IfThenElse(m, a.z, b.z)};
}
HWY_INLINE M3 select(M m, const M3& a, const M3& b) {
    return {select(m, a.c[0], b.c[0]), select(m, a.c[1], b.c[1]), select(m, a.c[2], b.c[2])};
}
HWY_INLINE V3 splat(D d, const glm::vec3& v) {
    return {hn::Set(d, v.x), hn::Set(d, v.y), hn::Set(d, v.z)};
}
/// m × v: m[0] v.x + m[1] v.y + m[2] v.z.
HWY_INLINE V3 transform(const M3& m, const V3& v) {
    return add(add(scale(m.c[0], v.x), scale(m.c[1], v.y)), scale(m.c[2], v.z));
}
HWY_INLINE M3 multiply(const M3& a, const M3& b) {
    return {transform(a, b.c[0]), transform(a, b.c[1]), transform(a, b.c[2])};
}
/// `StrandShape::normalizeOr`.
HWY_INLINE V3 normalizeOr(D d, const V3& v, const V3& fallback) {
    const V lengthSquared = dot(v, v);
    return select(hn::Gt(lengthSquared, hn::Set(d, 1e-12f)), divide(v, hn::Sqrt(lengthSquared)), fallback);
}
/// glm::normalize.
HWY_INLINE V3 normalize(D d, const V3& v) {
    return scale(v, hn::Div(hn::Set(d, 1.0f), hn::Sqrt(dot(v, v))));
}
/// glm::mix with one weight for all three components.
HWY_INLINE V3 mix(D d, const V3& a, const V3& b, V t) {
    return add(scale(a, hn::Sub(hn::Set(d, 1.0f), t)), scale(b, t));
}

/// The inputs of a batch, one row of lanes per value.
enum Input : std::size_t {
    IN_VALID,
    CORNERS,                        ///< per corner: position, normal, tangent (xyz), weight: ten values
    ORIENTATION = CORNERS + 3 * 10, ///< the groom's 3 × 3 part, column by column
    TRANSLATION = ORIENTATION + 9,  ///< the groom's translation
    IN_SCALE = TRANSLATION + 3,     ///< the scale matrix diagonal
    IN_BEND = IN_SCALE + 3,         ///< bend xyzw
    IN_TWIST = IN_BEND + 4,         ///< twist x
    CLUMP_MASK,
    INPUTS
};

/// The lanes of a batch: its inputs, one row of lanes per value.
struct Batch {
    alignas(64) float in[INPUTS][MAX];
    std::int32_t clump[MAX]; ///< the strands' clumps
};

/// Fills `batch` with the `used` strands from `strands`; lanes past the last strand repeat it.
void gather(D d, const StrandRowLanes::Settings& settings, const HairStrandStruct* strands, std::size_t used,
            Batch& batch) {
    const std::span<const MeshProperties> mesh = settings.sourceMesh;
    for (std::size_t lane = 0; lane < hn::Lanes(d); ++lane) {
        const HairStrandStruct& strand = strands[std::min(lane, used - 1)];
        bool valid = true;
        for (int corner = 0; corner < 3; ++corner) {
            const float index = StrandShape::meshIndex(strand.triangles[corner]);
            valid = valid && index >= 0.0f && index < static_cast<float>(mesh.size());
            // An invalid lane reads no vertex: its shape is the default one whatever it holds.
            float* in = &batch.in[CORNERS + 10 * static_cast<std::size_t>(corner)][lane];
            if (valid) {
                const MeshProperties& vertex = mesh[static_cast<std::size_t>(index)];
                const float values[] = {
                    vertex.sourceVertex.x,  vertex.sourceVertex.y,  vertex.sourceVertex.z,
                    vertex.sourceNormal.x,  vertex.sourceNormal.y,  vertex.sourceNormal.z,
                    vertex.sourceTangent.x, vertex.sourceTangent.y, vertex.sourceTangent.z};
                for (std::size_t k = 0; k < std::size(values); ++k) {
                    in[k * MAX] = values[k];
                }
            }
            in[9 * MAX] = strand.barycentricCoordinates[corner];
        }
        batch.in[IN_VALID][lane] = valid ? 1.0f : 0.0f;
        const glm::mat4& groom = strand.rootAndOrientationMatrix;
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r) {
                batch.in[ORIENTATION + static_cast<std::size_t>(3 * c + r)][lane] = groom[c][r];
            }
            batch.in[TRANSLATION + static_cast<std::size_t>(c)][lane] = groom[3][c];
            batch.in[IN_SCALE + static_cast<std::size_t>(c)][lane] = strand.scaleMatrix[c][c];
        }
        for (int k = 0; k < 4; ++k) {
            batch.in[IN_BEND + static_cast<std::size_t>(k)][lane] = strand.bend[k];
        }
        batch.in[IN_TWIST][lane] = strand.twist.x;
        batch.in[CLUMP_MASK][lane] = strand.clumpMask;
        batch.clump[lane] = strand.clumpIndices;
    }
}

/// A strand's shape, all lanes at once: `StrandShape`'s constructor.
struct Shape {
    M valid, groomed;
    V3 scale, root;
    M3 basis;
    V3 surfaceNormal, bendSide;
    V bendAngle, twistAngle;
};

Shape shapeOf(D d, const StrandRowLanes::Settings& settings, const Batch& batch) {
    const auto load = [&](std::size_t value) { return hn::Load(d, batch.in[value]); };
    const auto load3 = [&](std::size_t value) { return V3{load(value), load(value + 1), load(value + 2)}; };
    const V zero = hn::Zero(d);
    const V one = hn::Set(d, 1.0f);
    const V epsilon = hn::Set(d, 1e-12f);
    const V3 none{zero, zero, zero};
    const V3 up{zero, one, zero};
    const M3 identity{{{one, zero, zero}, {zero, one, zero}, {zero, zero, one}}};

    V3 position = none;
    V3 normal = none;
    V3 tangent = none;
    for (std::size_t corner = 0; corner < 3; ++corner) {
        const std::size_t at = CORNERS + 10 * corner;
        const V weight = load(at + 9);
        position = add(position, scale(load3(at), weight));
        normal = add(normal, scale(load3(at + 3), weight));
        tangent = add(tangent, scale(load3(at + 6), weight));
    }
    Shape shape;
    shape.valid = hn::Gt(load(IN_VALID), zero);
    normal = normalizeOr(d, normal, up);
    // The tangent made perpendicular to the normal, or a perpendicular of its own when it lies along it.
    const V3 projected = sub(tangent, scale(normal, dot(normal, tangent)));
    const M xAxis = hn::Lt(hn::Abs(normal.x), hn::Set(d, 0.9f));
    const V3 axis{hn::IfThenElse(xAxis, one, zero), zero, hn::IfThenElse(xAxis, zero, one)};
    tangent = select(hn::Gt(dot(projected, projected), epsilon), normalize(d, projected),
                     normalize(d, cross(axis, normal)));
    const M3 surface{{tangent, normal, cross(tangent, normal)}};

    const M3 orientation{{load3(ORIENTATION), load3(ORIENTATION + 3), load3(ORIENTATION + 6)}};
    M nonZero = hn::Not(hn::Eq(orientation.c[0].x, zero));
    for (std::size_t value = ORIENTATION + 1; value < ORIENTATION + 9; ++value) {
        nonZero = hn::Or(nonZero, hn::Not(hn::Eq(load(value), zero)));
    }
    shape.groomed = hn::And(shape.valid, nonZero);
    const V3 root = add(position, transform(surface, load3(TRANSLATION)));
    const glm::mat4& toWorld = settings.placement.localToWorld;
    const M3 toWorldColumns{{splat(d, toWorld[0]), splat(d, toWorld[1]), splat(d, toWorld[2])}};
    shape.root = select(shape.valid, add(transform(toWorldColumns, root), splat(d, toWorld[3])), none);
    const glm::mat3& rotation = settings.placement.rotation;
    const M3 worldSurface =
        multiply({{splat(d, rotation[0]), splat(d, rotation[1]), splat(d, rotation[2])}}, surface);
    shape.basis = select(shape.valid,
                         select(shape.groomed, multiply(worldSurface, orientation), worldSurface), identity);
    shape.surfaceNormal = select(shape.valid, worldSurface.c[1], up);

    const V3 strandScale = load3(IN_SCALE);
    V3 placed = scale(strandScale, hn::Set(d, settings.placement.scale));
    placed.z = hn::Mul(placed.z, hn::Set(d, settings.placement.widthScale));
    shape.scale = select(hn::And(shape.valid, hn::Gt(strandScale.x, zero)), placed, none);
    const V3 side{load(IN_BEND), zero, load(IN_BEND + 2)};
    const V bend = load(IN_BEND + 3);
    const M bent = hn::And(
        shape.groomed, hn::And(hn::Gt(dot(side, side), epsilon), hn::Gt(hn::Abs(bend), hn::Set(d, 1e-6f))));
    shape.bendSide = select(bent, normalize(d, side), V3{one, zero, zero});
    shape.bendAngle = hn::IfThenElseZero(bent, bend);
    shape.twistAngle = hn::IfThenElseZero(shape.groomed, load(IN_TWIST));
    return shape;
}

/// The cosines and sines of `angle` × `t` in every lane, the C library's; of none where the angle is zero.
void turn(D d, V angle, float t, V& cos, V& sin) {
    if (hn::AllTrue(d, hn::Eq(angle, hn::Zero(d)))) {
        cos = hn::Set(d, 1.0f);
        sin = hn::Zero(d);
        return;
    }
    alignas(64) float angles[MAX];
    alignas(64) float turned[2][MAX];
    hn::Store(angle, d, angles);
    for (std::size_t lane = 0; lane < hn::Lanes(d); ++lane) {
        const bool turns = angles[lane] != 0.0f;
        const float a = angles[lane] * t;
        turned[0][lane] = turns ? std::cos(a) : 1.0f;
        turned[1][lane] = turns ? std::sin(a) : 0.0f;
    }
    cos = hn::Load(d, turned[0]);
    sin = hn::Load(d, turned[1]);
}

/// Card row `card` of every lane: `StrandShape::row`, the clump pull and the strand kernel's normal and
/// tangent.
void rowOf(D d, const StrandRowLanes::Settings& settings, const Batch& batch, const Shape& shape,
           const StrandRowLanes::CardRow& card, V3& centre, M3& basis, V3& normal, V3& tangent,
           V& handedness) {
    const V zero = hn::Zero(d);
    const V one = hn::Set(d, 1.0f);
    const V3 up{zero, one, zero};
    const V t = hn::Set(d, card.t);
    V bendCos, bendSin, twistCos, twistSin;
    turn(d, shape.bendAngle, card.t, bendCos, bendSin);
    turn(d, shape.twistAngle, card.t, twistCos, twistSin);

    // The centre: straight up the strand, or along the arc of the bend.
    const V length = hn::Mul(hn::Set(d, FurMeshCreator::CARD_MESH_HEIGHT), shape.scale.y);
    const M bends = hn::Not(hn::Eq(shape.bendAngle, zero));
    const V3 arc = scale(add(scale(up, bendSin), scale(shape.bendSide, hn::Sub(one, bendCos))),
                         hn::Div(length, shape.bendAngle));
    centre = add(shape.root, transform(shape.basis, select(bends, arc, scale(up, hn::Mul(length, t)))));

    // The basis: twisted about the strand, then bent toward the bend side.
    const V3& side = shape.bendSide;
    const V3 axis{side.z, zero, hn::Neg(side.x)};
    const auto bent = [&](const V3& flat) {
        return add(scale(sub(scale(side, bendCos), scale(up, bendSin)), dot(flat, side)),
                   scale(axis, dot(flat, axis)));
    };
    const M3 turned{{bent({twistCos, zero, hn::Neg(twistSin)}), add(scale(up, bendCos), scale(side, bendSin)),
                     bent({twistSin, zero, twistCos})}};
    basis = select(hn::And(hn::Eq(shape.bendAngle, zero), hn::Eq(shape.twistAngle, zero)), shape.basis,
                   multiply(shape.basis, turned));

    if (settings.hasClumps) {
        // `StrandShape::pullTowardGuide`: the guide's point and w per lane, no pull where there is none.
        using DI = hn::RebindToSigned<D>;
        const DI di;
        alignas(64) std::int32_t at[MAX];
        alignas(64) float pulls[MAX];
        const int rows = settings.clumpRows;
        const bool rowInside = card.clumpRow >= 0 && card.clumpRow < rows &&
                               static_cast<std::size_t>(card.clumpRow) < settings.attraction.size();
        for (std::size_t lane = 0; lane < hn::Lanes(d) && rowInside; ++lane) {
            const int clump = batch.clump[lane];
            const std::size_t index = static_cast<std::size_t>(clump) * static_cast<std::size_t>(rows) +
                                      static_cast<std::size_t>(card.clumpRow);
            // Guide buffers stay far below 2^29 points (the fur's memory budget), so word indices fit.
            const bool pulled = clump >= 0 && index < settings.clumpPoints.size();
            at[lane] = pulled ? static_cast<std::int32_t>(index * 4) : 0;
            pulls[lane] = pulled ? 1.0f : 0.0f;
        }
        if (rowInside) {
            const V attraction = hn::Set(d, settings.attraction[static_cast<std::size_t>(card.clumpRow)]);
            const V share = hn::Mul(attraction, hn::Load(d, batch.in[CLUMP_MASK]));
            const V atLeastZero = hn::IfThenElse(hn::Lt(share, zero), zero, share);
            const V clamped = hn::IfThenElse(hn::Lt(one, atLeastZero), one, atLeastZero);
            const float* guides = &settings.clumpPoints.data()->x;
            const auto index = hn::Load(di, at);
            const auto guide = [&](std::int32_t k) {
                return hn::GatherIndex(d, guides, hn::Add(index, hn::Set(di, k)));
            };
            const V weight = hn::Mul(hn::Mul(clamped, t), guide(3));
            centre = select(hn::Gt(hn::Load(d, pulls), zero),
                            mix(d, centre, {guide(0), guide(1), guide(2)}, weight), centre);
        }
    }
    if (!settings.withSurface) {
        normal = tangent = {zero, zero, zero};
        handedness = zero;
        return;
    }
    const V3& surfaceNormal = shape.surfaceNormal;
    const V3 direction = normalizeOr(d, basis.c[1], surfaceNormal);
    V3 cardNormal = normalizeOr(d, basis.c[0], surfaceNormal); // the flat card's normal: x
    cardNormal = select(hn::Lt(dot(cardNormal, surfaceNormal), zero),
                        V3{hn::Neg(cardNormal.x), hn::Neg(cardNormal.y), hn::Neg(cardNormal.z)}, cardNormal);
    normal =
        normalizeOr(d, mix(d, surfaceNormal, cardNormal, hn::Set(d, settings.normalPercent)), cardNormal);
    // A tangent of the normal whose bitangent runs along the strand; across the card when the normal lies
    // along it.
    const V3 along = cross(direction, normal);
    const M crosses = hn::Gt(dot(along, along), hn::Set(d, 1e-12f));
    const V3 fallback = normalizeOr(d, basis.c[2], {zero, zero, zero});
    tangent = select(crosses, normalize(d, along), fallback);
    handedness =
        hn::IfThenElse(hn::Or(crosses, hn::Not(hn::Lt(dot(cross(normal, fallback), direction), zero))), one,
                       hn::Set(d, -1.0f));
}

void buildLanes(const StrandRowLanes::Settings& settings, const HairStrandStruct* strands, std::size_t count,
                float (*shapes)[MAX], StrandRow* rows) {
    const D d;
    const std::size_t n = hn::Lanes(d);
    const std::size_t rowCount = settings.rows.size();
    Batch batch{};
    for (std::size_t first = 0; first < count; first += n) {
        const std::size_t used = std::min(n, count - first);
        gather(d, settings, strands + first, used, batch);
        const Shape shape = shapeOf(d, settings, batch);
        const auto store = [&](StrandRowLanes::ShapeValue value, V v) {
            hn::StoreU(v, d, shapes[value] + first);
        };
        const auto store3 = [&](std::size_t value, const V3& v) {
            store(static_cast<StrandRowLanes::ShapeValue>(value), v.x);
            store(static_cast<StrandRowLanes::ShapeValue>(value + 1), v.y);
            store(static_cast<StrandRowLanes::ShapeValue>(value + 2), v.z);
        };
        const V zero = hn::Zero(d);
        const V one = hn::Set(d, 1.0f);
        store(StrandRowLanes::VALID, hn::IfThenElse(shape.valid, one, zero));
        store(StrandRowLanes::GROOMED, hn::IfThenElse(shape.groomed, one, zero));
        store3(StrandRowLanes::SCALE_X, shape.scale);
        store3(StrandRowLanes::ROOT_X, shape.root);
        for (std::size_t c = 0; c < 3; ++c) {
            store3(StrandRowLanes::BASIS + 3 * c, shape.basis.c[c]);
        }
        store3(StrandRowLanes::SURFACE_NORMAL_X, shape.surfaceNormal);
        store3(StrandRowLanes::BEND_SIDE_X, shape.bendSide);
        store(StrandRowLanes::BEND_ANGLE, shape.bendAngle);
        store(StrandRowLanes::TWIST_ANGLE, shape.twistAngle);

        for (std::size_t r = 0; r < rowCount; ++r) {
            V3 centre, normal, tangent;
            M3 basis;
            V handedness;
            rowOf(d, settings, batch, shape, settings.rows[r], centre, basis, normal, tangent, handedness);
            // Into the rows, a value of every lane at a time; normals and tangents only when they are wanted.
            const V values[] = {centre.x,     centre.y,     centre.z,     basis.c[0].x, basis.c[0].y,
                                basis.c[0].z, basis.c[1].x, basis.c[1].y, basis.c[1].z, basis.c[2].x,
                                basis.c[2].y, basis.c[2].z, normal.x,     normal.y,     normal.z,
                                tangent.x,    tangent.y,    tangent.z,    handedness};
            const std::size_t stored = settings.withSurface ? std::size(values) : 12;
            alignas(64) float lanes[std::size(values)][MAX];
            for (std::size_t k = 0; k < stored; ++k) {
                hn::Store(values[k], d, lanes[k]);
            }
            for (std::size_t lane = 0; lane < used; ++lane) {
                auto* row = reinterpret_cast<float*>(&rows[(first + lane) * rowCount + r]);
                for (std::size_t k = 0; k < stored; ++k) {
                    row[k] = lanes[k][lane];
                }
            }
        }
    }
}

} // namespace
} // namespace PlumoGroomingTool::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace PlumoGroomingTool {

HWY_EXPORT(buildLanes);

void StrandRowLanes::build(const Settings& settings, std::span<const HairStrandStruct> strands) {
    const std::size_t count = std::min(strands.size(), MAX_STRANDS);
    rowCount_ = settings.rows.size();
    rows_.resize(MAX_STRANDS * rowCount_);
    if (count > 0) {
        HWY_DYNAMIC_DISPATCH(buildLanes)(settings, strands.data(), count, shapes_, rows_.data());
    }
}

StrandShape StrandRowLanes::shape(std::size_t s) const {
    const auto value = [&](ShapeValue v) { return shapes_[v][s]; };
    const auto vec3 = [&](std::size_t v) {
        return glm::vec3(shapes_[v][s], shapes_[v + 1][s], shapes_[v + 2][s]);
    };
    StrandShape shape;
    shape.valid_ = value(VALID) != 0.0f;
    shape.groomed_ = value(GROOMED) != 0.0f;
    shape.scale_ = vec3(SCALE_X);
    shape.root_ = vec3(ROOT_X);
    shape.basis_ = glm::mat3(vec3(BASIS), vec3(BASIS + 3), vec3(BASIS + 6));
    shape.surfaceNormal_ = vec3(SURFACE_NORMAL_X);
    shape.bendSide_ = vec3(BEND_SIDE_X);
    shape.bendAngle_ = value(BEND_ANGLE);
    shape.twistAngle_ = value(TWIST_ANGLE);
    return shape;
}

} // namespace PlumoGroomingTool
#endif
