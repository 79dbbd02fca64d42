// Compiled once per SIMD target: Highway includes this file again for every instruction set it builds.
#include "PlumoGroomingTool/Shader/VerletLaneSolver.h"

#include "PlumoGroomingTool/Shader/SignedDistanceFieldSampler.h"
#include "PlumoGroomingTool/simulation/ColliderHelper.h"

#include <algorithm>
#include <vector>

// The solver keeps vectors in structs, which the length-agnostic targets (SVE, RVV) cannot; their CPUs run
// the fixed-width targets (NEON) instead.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128 | HWY_RVV)
#endif
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes the file named here once for each further instruction set, so the path
// must name this very file and resolve from the include directories.
#define HWY_TARGET_INCLUDE "PlumoGroomingTool/Shader/VerletLaneSolver.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

// Between this macro and its closing partner, functions are compiled with the current target's
// instructions enabled. Code that touches vectors has to stay inside, and the per-target namespace
// keeps the copies from clashing at link time.
HWY_BEFORE_NAMESPACE();
namespace PlumoGroomingTool::HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using D = hn::ScalableTag<float>;
using DI = hn::RebindToSigned<D>;
using V = hn::Vec<D>;
using VI = hn::Vec<DI>;
using M = hn::Mask<D>;

/// Per node of the lanes, in the scratch: position, previous position, rest segment, shape pull share, rest
/// length and source normal, one row of lanes each.
enum Field : std::size_t { PX, PY, PZ, QX, QY, QZ, DX, DY, DZ, SHARE, LENGTH, NX, NY, NZ, FIELDS };

// One point or direction per lane, stored by coordinate: x holds the x of each strand in the
// batch, and so on. Lane k of the three vectors together is the value for strand k.
struct V3 {
    V x, y, z;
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
// Sums (x + y) + z with separate multiplies and adds. Another order, or a fused multiply-add,
// would change the low bits of the results.
HWY_INLINE V dot(const V3& a, const V3& b) {
    return hn::Add(hn::Add(hn::Mul(a.x, b.x), hn::Mul(a.y, b.y)), hn::Mul(a.z, b.z));
}
// Both arguments are already computed for all lanes when this picks between them. That is why
// callers may divide by a zero length: the infinite or NaN lanes are dropped by the mask.
HWY_INLINE V3 select(M m, const V3& a, const V3& b) {
    return {hn::IfThenElse(m, a.x, b.x), hn::IfThenElse(m, a.y, b.y), hn::IfThenElse(m, a.z, b.z)};
}
HWY_INLINE V3 splat(D d, const glm::vec3& v) {
    return {hn::Set(d, v.x), hn::Set(d, v.y), hn::Set(d, v.z)};
}
HWY_INLINE V3 cross(const V3& a, const V3& b) {
    return {hn::Sub(hn::Mul(a.y, b.z), hn::Mul(a.z, b.y)), hn::Sub(hn::Mul(a.z, b.x), hn::Mul(a.x, b.z)),
            hn::Sub(hn::Mul(a.x, b.y), hn::Mul(a.y, b.x))};
}

/// The solver's values for one batch, as vectors where the lanes share them.
class Lanes {
public:
    // Keeps a reference to `solver` and the bare `scratch` pointer, so both must outlive this
    // object. The scratch needs node count × FIELDS × lane count floats. Without a distance field,
    // `field_` stays null and the grid members keep their neutral defaults.
    Lanes(const VerletStrandSolver& solver, float* scratch)
        : solver_(solver), scratch_(scratch), n_(hn::Lanes(d_)), margin_(hn::Set(d_, solver.margin)) {
        if (solver.field != nullptr) {
            const SignedDistanceGrid& grid = solver.field->grid();
            field_ = solver.field->values().data();
            origin_ = splat(d_, grid.origin);
            inverseCellSize_ = hn::Set(d_, 1.0f / grid.cellSize);
            for (int axis = 0; axis < 3; ++axis) {
                // The two limits differ by one because a sample reads a cell and its next
                // neighbour. With 8 cells on an axis the highest coordinate is 7 but the highest
                // starting cell is 6, so that 6 + 1 is still in the grid. An axis therefore needs
                // at least two cells.
                last_[axis] = hn::Set(d_, static_cast<float>(grid.cells(axis) - 1));
                lastCell_[axis] = hn::Set(di_, grid.cells(axis) - 2);
            }
            // Negative, since distances inside the surface are below zero: a lane counts as deep
            // once it lies more than DEEP_CELLS cell sizes inside.
            deepDistance_ = hn::Set(d_, -grid.cellSize * SignedDistanceFieldSampler::DEEP_CELLS);
            rowCells_ = grid.numCellsX;
            sliceCells_ = grid.numCellsX * grid.numCellsY;
            moved_ = solver.field->isMoved();
            const glm::mat4& m = solver.field->fieldFromWorld();
            const glm::mat3& back = solver.field->worldFromField();
            // Only the first three columns are shared by both directions. The way back to world
            // space carries offsets, not points, so it needs no translation column.
            for (int c = 0; c < 3; ++c) {
                fieldFromWorld_[c] = splat(d_, glm::vec3(m[c]));
                worldFromField_[c] = splat(d_, back[c]);
            }
            fieldFromWorld_[3] = splat(d_, glm::vec3(m[3]));
        }
    }

    // Unaligned access, because the scratch comes from a std::vector<float>, which does not
    // promise the alignment of a full vector.
    V load(std::size_t node, Field field) const { return hn::LoadU(d_, row(node, field)); }
    void store(std::size_t node, Field field, V value) const { hn::StoreU(value, d_, row(node, field)); }
    // Reads `x` and the two fields after it, so the x, y and z entries of each triple must stay
    // next to each other in `Field`.
    V3 load3(std::size_t node, Field x) const {
        return {load(node, x), load(node, static_cast<Field>(x + 1)), load(node, static_cast<Field>(x + 2))};
    }
    void store3(std::size_t node, Field x, const V3& v) const {
        store(node, x, v.x);
        store(node, static_cast<Field>(x + 1), v.y);
        store(node, static_cast<Field>(x + 2), v.z);
    }
    // Layout is node, then field, then lane. With 8 lanes and 14 fields, PY (1) of node 2 starts
    // at float (2 × 14 + 1) × 8 = 232.
    float* row(std::size_t node, Field field) const { return scratch_ + (node * FIELDS + field) * n_; }

    /// One pass of `VerletStrandSolver::solve`'s shape pull, length constraint and collisions over the free
    /// nodes [fixed, count).
    void iterate(std::size_t fixed, std::size_t count) const {
        // Reads node i − 1, so `fixed` must be at least 1. Going from root to tip, each target
        // builds on the neighbour that was just pulled, which carries a bend along the whole
        // strand within one pass.
        for (std::size_t i = fixed; i < count; ++i) {
            const V3 target = add(load3(i - 1, PX), load3(i, DX));
            const V3 p = load3(i, PX);
            store3(i, PX, add(p, scale(sub(target, p), load(i, SHARE))));
        }
        const V half = hn::Set(d_, 0.5f);
        // Neighbours are corrected in sequence on live positions, so fixing one segment slightly
        // disturbs the one before it. Repeated passes even this out, and `finish` sets the lengths
        // exactly. Only the position changes here, so the correction shows up as velocity in the
        // next step.
        for (std::size_t i = std::max<std::size_t>(fixed, 1); i < count; ++i) {
            const V3 before = load3(i - 1, PX);
            const V3 p = load3(i, PX);
            const V3 segment = sub(p, before);
            const V length = hn::Sqrt(dot(segment, segment));
            // Fraction of the segment to take away: length 1.25 with rest length 1 gives 0.25 /
            // 1.25 = 0.2. It is negative for a segment that is too short, which stretches it.
            // Coinciding nodes have no direction and get zero instead of a division by zero.
            const V share = hn::IfThenElseZero(hn::Gt(length, hn::Set(d_, 1e-12f)),
                                               hn::Div(hn::Sub(length, load(i, LENGTH)), length));
            const V3 correction = scale(segment, share);
            // A pinned neighbour cannot give way, so node i takes the whole correction; otherwise
            // each end moves by half.
            if (i - 1 < fixed) {
                store3(i, PX, sub(p, correction));
            } else {
                const V3 halfCorrection = scale(correction, half);
                store3(i - 1, PX, add(before, halfCorrection));
                store3(i, PX, sub(p, halfCorrection));
            }
        }
        // Collisions run after the other constraints, which could otherwise drag a node back into
        // a collider at the end of the pass.
        for (std::size_t i = fixed; i < count; ++i) {
            collide(i);
        }
    }

    /// The closing pass: exact rest lengths root to tip, then the colliders once more.
    void finish(std::size_t fixed, std::size_t count) const {
        // Placing and colliding must alternate node by node: the next node is measured from where
        // its neighbour ended after its push. A push on node i may leave its own segment off its
        // rest length, as nothing corrects it afterwards.
        for (std::size_t i = fixed; i < count; ++i) {
            const V3 before = load3(i - 1, PX);
            const V3 p = load3(i, PX);
            const V3 segment = sub(p, before);
            const V length = hn::Sqrt(dot(segment, segment));
            const V3 placed = add(before, scale(segment, hn::Div(load(i, LENGTH), length)));
            // A node lying on its neighbour gives no direction to place it along, so it stays
            // where it is.
            store3(i, PX, select(hn::Gt(length, hn::Set(d_, 1e-12f)), placed, p));
            collide(i);
        }
    }

    /// Tangent, normal and the direction across the card of node `i` of every lane, as
    /// `StepAndSolveKernel` computes them for one strand.
    void orient(std::size_t i, std::size_t count, const VerletLaneSolver::Cards& cards, V3& tangent,
                V3& normal, V3& side) const {
        const V one = hn::Set(d_, 1.0f);
        const V zero = hn::Zero(d_);
        const V3 up{zero, one, zero};
        const V3 source = load3(i, NX);
        // Direction between the two neighbours, or one-sided at the root and tip. A strand of one
        // node yields zero here and takes the fallbacks below.
        const V3 along = sub(load3(std::min(i + 1, count - 1), PX), load3(i > 0 ? i - 1 : 0, PX));
        const V alongSquared = dot(along, along);
        const V sourceSquared = dot(source, source);
        // The tangent falls back to the source normal where the neighbours coincide, and to
        // straight up where that is zero too, so it has unit length in each case.
        tangent = select(hn::Gt(hn::Sqrt(alongSquared), hn::Set(d_, 1e-12f)),
                         scale(along, hn::Div(one, hn::Sqrt(alongSquared))),
                         select(hn::Gt(hn::Sqrt(sourceSquared), hn::Set(d_, 1e-12f)),
                                scale(source, hn::Div(one, hn::Sqrt(sourceSquared))), up));
        const V3 position = load3(i, PX);
        // Across the strand, facing the camera; any perpendicular when the camera lies along it.
        const V3 candidates[] = {sub(splat(d_, cards.camera), position), up, V3{one, zero, zero}};
        side = V3{one, zero, zero};
        // One is never less than zero, so this is simply an empty mask: no lane has its direction
        // yet.
        M found = hn::Lt(one, zero);
        for (const V3& hint : candidates) {
            const V3 c = cross(tangent, hint);
            const V length = hn::Sqrt(dot(c, c));
            // The first usable candidate wins in each lane, as lanes already found are masked out.
            // For a tangent (0, 1, 0) with the camera straight above, the first two cross products
            // vanish and the x axis gives (0, 0, −1).
            const M usable = hn::AndNot(found, hn::Gt(length, hn::Set(d_, 1e-6f)));
            side = select(usable, scale(c, hn::Div(one, length)), side);
            found = hn::Or(found, usable);
            if (hn::AllTrue(d_, found)) {
                break;
            }
        }
        // Unit length already, as both inputs are perpendicular unit vectors. With the camera as
        // the hint, this product is the camera direction less its part along the strand, so the
        // normal points to the camera's side.
        const V3 strandNormal = cross(side, tangent);
        const V percent = hn::Set(d_, cards.normalPercent);
        const V keep = hn::Sub(one, percent);
        const V3 blended = add(scale(source, keep), scale(strandNormal, percent));
        const V blendedLength = hn::Sqrt(dot(blended, blended));
        // Opposite normals cancel at a percentage of 0.5 and leave nothing to normalise; the
        // strand normal is used then.
        normal = select(hn::Gt(blendedLength, hn::Set(d_, 1e-6f)),
                        scale(blended, hn::Div(one, blendedLength)), strandNormal);
    }

    /// `VerletStrandSolver::collide` for node `i` of every lane.
    void collide(std::size_t i) const {
        // Positions are carried in `p` and `q` through all colliders and stored once at the end.
        // Each collider sees the pushes of those before it, so their order matters where they
        // overlap.
        V3 p = load3(i, PX);
        V3 q = load3(i, QX);
        const V3 up{hn::Zero(d_), hn::Set(d_, 1.0f), hn::Zero(d_)};
        for (const ColliderStruct& collider : solver_.colliders) {
            const V3 a = splat(d_, collider.position);
            V3 nearest = a;
            // The special value in `position2` marks a sphere; anything else is the second end of
            // a capsule. A capsule whose ends coincide is handled as a sphere, which also avoids
            // dividing by zero.
            if (collider.position2 != ColliderHelper::SPHERE_COLLIDER_ID) {
                const glm::vec3 axis = collider.position2 - collider.position;
                const float lengthSquared = glm::dot(axis, axis);
                if (lengthSquared > 0.0f) {
                    const V3 ab = splat(d_, axis);
                    // Nearest point on the axis, clamped to its ends. For an axis from (0, 0, 0)
                    // to (0, 2, 0) and a node at (1, 3, 0), 6 / 4 = 1.5 is clamped to 1, so the
                    // nearest point is (0, 2, 0).
                    const V t = hn::Min(
                        hn::Max(hn::Div(dot(sub(p, a), ab), hn::Set(d_, lengthSquared)), hn::Zero(d_)),
                        hn::Set(d_, 1.0f));
                    nearest = add(a, scale(ab, t));
                }
            }
            const V3 away = sub(p, nearest);
            const V distance = hn::Sqrt(dot(away, away));
            const V reach = hn::Set(d_, collider.radius + solver_.margin);
            const M hit = hn::Lt(distance, reach);
            if (hn::AllFalse(d_, hit)) {
                continue;
            }
            // A node on the axis itself has no direction outward and is sent up instead.
            const V3 normal = select(hn::Gt(distance, hn::Set(d_, 1e-8f)),
                                     scale(away, hn::Div(hn::Set(d_, 1.0f), distance)), up);
            // Moves the node exactly to the reach: radius 1, margin 0.1 and distance 0.8 give a
            // push of 0.3.
            push(hit, scale(normal, hn::Sub(reach, distance)), normal, p, q);
        }
        if (field_ != nullptr) {
            collideWithField(p, q, up);
        }
        store3(i, PX, p);
        store3(i, QX, q);
    }

private:
    /// `SignedDistanceFieldSampler::pushOut` and the push, all lanes at once.
    void collideWithField(V3& p, V3& q, const V3& up) const {
        // The search runs in the field's own space; only the resulting offset is turned back into
        // world space.
        const V3 start = moved_ ? transform(fieldFromWorld_, p, true) : p;
        V3 moved = start;
        // All lanes start active. A lane drops out once it leaves the grid or is at least the
        // margin from the surface, and since the mask is only ever narrowed, it does not come
        // back.
        M active = hn::FirstN(d_, n_);
        for (int step = 0; step < SignedDistanceFieldSampler::PUSH_STEPS; ++step) {
            const V3 u = toCell(moved);
            active = hn::And(active, inGrid(u));
            V3 g;
            const V distance = sample(u, &g);
            active = hn::And(active, hn::Lt(distance, margin_));
            if (hn::AllFalse(d_, active)) {
                break;
            }
            // Deep lanes replace the slope of a single cell with a difference taken across a whole
            // cell width. That costs six more samples, so it is skipped unless some lane needs it.
            const M deep = hn::And(active, hn::Lt(distance, deepDistance_));
            if (!hn::AllFalse(d_, deep)) {
                g = select(deep, gradient(u), g);
            }
            const V length = hn::Sqrt(dot(g, g));
            const V3 outward = select(hn::Gt(length, hn::Set(d_, SignedDistanceFieldSampler::FLAT_GRADIENT)),
                                      scale(g, hn::Div(hn::Set(d_, 1.0f), length)), up);
            // The sampled distance and direction hold only near the sampled point, so one move may
            // fall short or overshoot; the next step samples again from the new place.
            moved = select(active, add(moved, scale(outward, hn::Sub(margin_, distance))), moved);
        }
        const V3 offset = moved_ ? transform(worldFromField_, sub(moved, start), false) : sub(moved, start);
        // Lanes that never moved have an offset of exactly zero. They are masked out, which keeps
        // their velocity untouched and discards their division by zero.
        const M pushed = hn::Or(hn::Or(hn::Ne(offset.x, hn::Zero(d_)), hn::Ne(offset.y, hn::Zero(d_))),
                                hn::Ne(offset.z, hn::Zero(d_)));
        if (!hn::AllFalse(d_, pushed)) {
            const V length = hn::Sqrt(dot(offset, offset));
            push(pushed, offset, scale(offset, hn::Div(hn::Set(d_, 1.0f), length)), p, q);
        }
    }

    /// `VerletStrandSolver::applyPush` in the lanes of `hit`: moves by `offset`, keeping the velocity or,
    /// with forward collision, its part along the unit `normal` that does not run into the surface.
    void push(M hit, const V3& offset, const V3& normal, V3& p, V3& q) const {
        // Has to be taken before the push. Verlet velocity is position minus previous position, so
        // moving only `p` would turn the push itself into speed.
        V3 velocity = sub(p, q);
        const V3 moved = add(p, offset);
        if (solver_.forwardCollision) {
            // A negative product means moving into the surface, and just that part is removed:
            // velocity (1, −2, 0) against normal (0, 1, 0) gives −2 and leaves (1, 0, 0).
            const V into = dot(velocity, normal);
            velocity = select(hn::Lt(into, hn::Zero(d_)), sub(velocity, scale(normal, into)), velocity);
        }
        p = select(hit, moved, p);
        q = select(hit, sub(moved, velocity), q);
    }

    /// The columns `m` (x, y, z and, for points, translation) applied to `v`.
    static V3 transform(const V3 (&m)[4], const V3& v, bool point) {
        V3 r = add(add(scale(m[0], v.x), scale(m[1], v.y)), scale(m[2], v.z));
        return point ? add(r, m[3]) : r;
    }
    // Three columns hold no translation, so the flag has no effect; it is there so that both
    // overloads are called alike.
    static V3 transform(const V3 (&m)[3], const V3& v, bool) {
        return add(add(scale(m[0], v.x), scale(m[1], v.y)), scale(m[2], v.z));
    }

    // Field values belong to cell centres, hence the half: with origin 0 and cell size 0.5,
    // position 0.75 becomes 1.5 − 0.5 = 1, the centre of the second cell.
    V3 toCell(const V3& position) const {
        const V half = hn::Set(d_, 0.5f);
        const V3 relative = sub(position, origin_);
        return {hn::Sub(hn::Mul(relative.x, inverseCellSize_), half),
                hn::Sub(hn::Mul(relative.y, inverseCellSize_), half),
                hn::Sub(hn::Mul(relative.z, inverseCellSize_), half)};
    }

    // Covers the space between the first and last cell centres, so the outer half cell counts as
    // outside. NaN coordinates fail the comparisons and count as outside too.
    M inGrid(const V3& u) const {
        const V zero = hn::Zero(d_);
        const M x = hn::And(hn::Ge(u.x, zero), hn::Le(u.x, last_[0]));
        const M y = hn::And(hn::Ge(u.y, zero), hn::Le(u.y, last_[1]));
        const M z = hn::And(hn::Ge(u.z, zero), hn::Le(u.z, last_[2]));
        return hn::And(x, hn::And(y, z));
    }

    /// `SignedDistanceFieldSampler::sample`: the trilinear value at cell coordinates `u`, clamped to the
    /// grid.
    V sample(const V3& u, V3* slope = nullptr) const {
        // The clamp matters for `gradient`, which samples half a cell beyond a point that may lie
        // on the border, and for lanes that are already inactive but still sampled.
        const V zero = hn::Zero(d_);
        const V ux = hn::Min(hn::Max(u.x, zero), last_[0]);
        const V uy = hn::Min(hn::Max(u.y, zero), last_[1]);
        const V uz = hn::Min(hn::Max(u.z, zero), last_[2]);
        // Conversion truncates, which equals rounding down since the coordinate is not negative.
        // At the far border of 8 cells, coordinate 7 takes cell 6 with fraction 1 and so yields
        // the value of cell 7.
        const VI ix = hn::Min(hn::ConvertTo(di_, ux), lastCell_[0]);
        const VI iy = hn::Min(hn::ConvertTo(di_, uy), lastCell_[1]);
        const VI iz = hn::Min(hn::ConvertTo(di_, uz), lastCell_[2]);
        const V fx = hn::Sub(ux, hn::ConvertTo(d_, ix));
        const V fy = hn::Sub(uy, hn::ConvertTo(d_, iy));
        const V fz = hn::Sub(uz, hn::ConvertTo(d_, iz));
        const VI row = hn::Set(di_, rowCells_);
        const VI slice = hn::Set(di_, sliceCells_);
        const VI base = hn::Add(ix, hn::Add(hn::Mul(iy, row), hn::Mul(iz, slice)));
        V c[2][2][2]; // [z][y][x]
        for (int z = 0; z < 2; ++z) {
            for (int y = 0; y < 2; ++y) {
                VI at = base;
                at = y == 1 ? hn::Add(at, row) : at;
                at = z == 1 ? hn::Add(at, slice) : at;
                gatherPair(at, c[z][y][0], c[z][y][1]);
            }
        }
        const auto lerpX = [&](int y, int z) { return mix(c[z][y][0], c[z][y][1], fx); };
        const V z0 = mix(lerpX(0, 0), lerpX(1, 0), fy);
        const V z1 = mix(lerpX(0, 1), lerpX(1, 1), fy);
        // Exact derivative of the trilinear formula within this cell, built from the corners
        // already loaded. It is a change per cell, not per unit of length, which is enough for a
        // caller that normalises it.
        if (slope != nullptr) {
            const auto slopeX = [&](int y, int z) { return hn::Sub(c[z][y][1], c[z][y][0]); };
            *slope = {mix(mix(slopeX(0, 0), slopeX(1, 0), fy), mix(slopeX(0, 1), slopeX(1, 1), fy), fz),
                      mix(hn::Sub(lerpX(1, 0), lerpX(0, 0)), hn::Sub(lerpX(1, 1), lerpX(0, 1)), fz),
                      hn::Sub(z1, z0)};
        }
        return mix(z0, z1, fz);
    }

    /// The cells `at` and `at` + 1 of every lane (neighbours along x, adjacent in the field): one 8-byte load
    /// per lane instead of two 4-byte ones.
    void gatherPair(VI at, V& first, V& second) const {
#if HWY_TARGET == HWY_SCALAR
        // The scalar target has a single lane, which cannot be split into halves, so it makes two
        // plain gathers.
        first = hn::GatherIndex(d_, field_, at);
        second = hn::GatherIndex(d_, field_, hn::Add(at, hn::Set(di_, 1)));
#else
        // A double serves only as an 8-byte container for two neighbouring floats; no arithmetic
        // is done on it. Half as many fit in a vector, so the lanes are fetched in two halves.
        const hn::Repartition<double, D> dw;
        const hn::RebindToSigned<decltype(dw)> dwi;
        const hn::Half<DI> dh;
        const auto* pairs = reinterpret_cast<const double*>(field_);
        // Offsets are in bytes, four per cell. Indices are widened to 64 bits before the shift, so
        // large ones do not overflow.
        const auto bytes = [&](hn::Vec<decltype(dh)> cells) {
            return hn::ShiftLeft<2>(hn::PromoteTo(dwi, cells));
        };
        const V lo = hn::BitCast(d_, hn::GatherOffset(dw, pairs, bytes(hn::LowerHalf(dh, at))));
        const V hi = hn::BitCast(d_, hn::GatherOffset(dw, pairs, bytes(hn::UpperHalf(dh, at))));
        // With pairs a0 b0 a1 b1 in `lo` and a2 b2 a3 b3 in `hi`, the even floats form a0 a1 a2 a3
        // and the odd ones b0 b1 b2 b3, which restores lane order.
        first = hn::ConcatEven(d_, hi, lo);
        second = hn::ConcatOdd(d_, hi, lo);
#endif
    }

    /// glm::mix: a × (1 − t) + b × t.
    V mix(V a, V b, V t) const {
        return hn::Add(hn::Mul(a, hn::Sub(hn::Set(d_, 1.0f), t)), hn::Mul(b, t));
    }

    // Difference between samples half a cell to either side along each axis. At the border
    // `sample` clamps one of them, so the difference spans less than a cell there.
    V3 gradient(const V3& u) const {
        const V half = hn::Set(d_, 0.5f);
        return {hn::Sub(sample({hn::Add(u.x, half), u.y, u.z}), sample({hn::Sub(u.x, half), u.y, u.z})),
                hn::Sub(sample({u.x, hn::Add(u.y, half), u.z}), sample({u.x, hn::Sub(u.y, half), u.z})),
                hn::Sub(sample({u.x, u.y, hn::Add(u.z, half)}), sample({u.x, u.y, hn::Sub(u.z, half)}))};
    }

    // Must stay ahead of `n_` and `margin_`: members are initialised in declaration order, and
    // both are built from it.
    const D d_;
    const DI di_;
    const VerletStrandSolver& solver_;
    float* scratch_;
    std::size_t n_;
    V margin_;
    // Null means there is no distance field, and `collide` then handles the collider list alone.
    const float* field_ = nullptr;
    V3 origin_{hn::Zero(d_), hn::Zero(d_), hn::Zero(d_)};
    V inverseCellSize_ = hn::Set(d_, 1.0f);
    V deepDistance_ = hn::Zero(d_);
    V last_[3] = {hn::Zero(d_), hn::Zero(d_), hn::Zero(d_)};
    VI lastCell_[3] = {hn::Zero(di_), hn::Zero(di_), hn::Zero(di_)};
    int rowCells_ = 0;
    int sliceCells_ = 0;
    bool moved_ = false;
    V3 fieldFromWorld_[4] = {origin_, origin_, origin_, origin_};
    V3 worldFromField_[3] = {origin_, origin_, origin_};
};

} // namespace

/// Stores the positions of nodes [fixed, count) of the `used` lanes from `first` back into their strands
/// (lane k at node (first + k) × `strandStride` + `offset`) and, with `cards`, their card frames.
void writeBack(const Lanes& lanes, VerletNode* nodes, std::size_t first, std::size_t used,
               std::size_t strandStride, std::size_t offset, std::size_t fixed, std::size_t count,
               const VerletLaneSolver::Cards* cards) {
    // Pinned nodes are skipped because the gathering loops have already stored them.
    for (std::size_t lane = 0; lane < used; ++lane) {
        VerletNode* strand = nodes + (first + lane) * strandStride + offset;
        for (std::size_t i = fixed; i < count; ++i) {
            strand[i].position = {lanes.row(i, PX)[lane], lanes.row(i, PY)[lane], lanes.row(i, PZ)[lane]};
            strand[i].previousPosition = {lanes.row(i, QX)[lane], lanes.row(i, QY)[lane],
                                          lanes.row(i, QZ)[lane]};
        }
    }
    if (cards == nullptr) {
        return;
    }
    const D d;
    float lane[9][VerletLaneSolver::MAX_STRANDS]; // no target has wider float vectors
    // Frames cover every node, pinned ones included. They read the neighbours' positions, so they
    // can only be computed once the whole strand has its final place.
    for (std::size_t i = 0; i < count; ++i) {
        V3 frame[3];
        lanes.orient(i, count, *cards, frame[0], frame[1], frame[2]);
        for (std::size_t k = 0; k < 3; ++k) {
            hn::StoreU(frame[k].x, d, lane[3 * k]);
            hn::StoreU(frame[k].y, d, lane[3 * k + 1]);
            hn::StoreU(frame[k].z, d, lane[3 * k + 2]);
        }
        for (std::size_t l = 0; l < used; ++l) {
            VerletNode& node = nodes[(first + l) * strandStride + offset + i];
            node.tangent = {lane[0][l], lane[1][l], lane[2][l]};
            node.normal = {lane[3][l], lane[4][l], lane[5][l]};
            // The sides are packed strand after strand without gaps, unlike the nodes:
            // `strandStride` and `offset` play no part. With 4 nodes per strand, node 1 of strand
            // 2 is entry 9.
            cards->sides[(first + l) * count + i] = {lane[6][l], lane[7][l], lane[8][l]};
        }
    }
}

// Advances free-moving strands by one step, one batch of lanes at a time: gather and integrate,
// iterate the constraints, finish, write back. `nodes` and `rest` share the same stride, so a
// strand and its rest shape sit at the same index.
void solveLanes(const VerletStrandSolver& solver, VerletNode* nodes, const VerletRestPosition* rest,
                std::size_t count, std::size_t strandStride, std::size_t strands,
                const VerletLaneSolver::Cards* cards) {
    if (count == 0 || strands == 0) {
        return;
    }
    const D d;
    const std::size_t n = hn::Lanes(d);
    // Kept per thread so that later calls reuse the memory. It must be resized before `Lanes`
    // takes its pointer, and it may still hold values of an earlier call, so rows have to be
    // filled before they are read.
    thread_local std::vector<float> scratch;
    scratch.resize(count * FIELDS * n);
    const Lanes lanes(solver, scratch.data());

    // The root is pinned in any case, which gives `iterate` and `finish` the neighbour they read.
    // `fixedNodes` of 2 pins three nodes; negative values count as 0.
    const std::size_t fixed = std::min(count, static_cast<std::size_t>(1 + std::max(solver.fixedNodes, 0)));
    // A strand of one node would divide by zero; with 1 here its position along the strand is 0.
    const float tipIndex = count > 1 ? static_cast<float>(count - 1) : 1.0f;
    for (std::size_t first = 0; first < strands; first += n) {
        // With 8 lanes and 10 strands, the second batch starts at 8 and uses 2 lanes; the other 6
        // are filled from strand 9.
        const std::size_t used = std::min(n, strands - first);
        // Gather the lanes and integrate, as `VerletStrandSolver::solve` does; lanes past the last strand
        // repeat it and are never written back.
        for (std::size_t lane = 0; lane < n; ++lane) {
            const bool real = lane < used;
            VerletNode* strand = nodes + (first + std::min(lane, used - 1)) * strandStride;
            const VerletRestPosition* shape = rest + (first + std::min(lane, used - 1)) * strandStride;
            // Wind is evaluated once per strand at the root's rest position; the nodes differ only
            // by their `windWeight`.
            const glm::vec3 strandWind = solver.windForce(shape[0].position);
            for (std::size_t i = 0; i < count; ++i) {
                VerletNode node = strand[i];
                node.strandPosition = static_cast<float>(i) / tipIndex;
                node.pinned = i < fixed ? 1.0f : 0.0f;
                node.halfWidth = shape[i].halfWidth;
                node.restLength = i > 0 ? glm::distance(shape[i].position, shape[i - 1].position) : 0.0f;
                if (i < fixed) {
                    // Equal positions mean zero velocity, so a pinned node follows its rest shape
                    // without gathering speed.
                    node.position = node.previousPosition = shape[i].position;
                } else {
                    // The order matters: velocity needs the old previous position, which the next
                    // line overwrites with the position before the move.
                    const glm::vec3 velocity = (node.position - node.previousPosition) * solver.decay;
                    node.previousPosition = node.position;
                    node.position +=
                        velocity + (solver.gravity + strandWind * shape[i].windWeight) * solver.deltaTime;
                }
                const float stiffness =
                    std::max(glm::mix(solver.stiffnessRoot, solver.stiffnessTip, node.strandPosition), 0.0f);
                // Shorter segments are pulled harder. The stored share, pull / (1 + pull), stays
                // below 1 for any pull that is not negative, so a node approaches its target
                // without overshooting: pull 1 gives 0.5, pull 3 gives 0.75.
                const float pull = node.restLength > 0.0f
                                       ? stiffness * solver.deltaTime * solver.stepSize / node.restLength
                                       : 0.0f;
                const glm::vec3 segment = i > 0 ? shape[i].position - shape[i - 1].position : glm::vec3(0.0f);
                // The loop below casts its index to `Field`, so these values must stand in exactly
                // the order of that enum.
                const float values[FIELDS] = {node.position.x,
                                              node.position.y,
                                              node.position.z,
                                              node.previousPosition.x,
                                              node.previousPosition.y,
                                              node.previousPosition.z,
                                              segment.x,
                                              segment.y,
                                              segment.z,
                                              pull / (1.0f + pull),
                                              node.restLength,
                                              shape[i].sourceNormal.x,
                                              shape[i].sourceNormal.y,
                                              shape[i].sourceNormal.z};
                for (std::size_t field = 0; field < FIELDS; ++field) {
                    lanes.row(i, static_cast<Field>(field))[lane] = values[field];
                }
                // Filler lanes must not store. They read the node after the last real lane has
                // saved it and would integrate the same strand a second time.
                if (real) {
                    strand[i] = node;
                }
            }
        }
        // With zero iterations the strand is still brought to its rest lengths and collided by
        // `finish`.
        for (int iteration = 0; iteration < solver.iterations; ++iteration) {
            lanes.iterate(fixed, count);
        }
        lanes.finish(fixed, count);
        writeBack(lanes, nodes, first, used, strandStride, 0, fixed, count, cards);
    }
}

// Moves follower strands, which lie `followerOffset` nodes after their guide, without simulating
// them. The guides' positions are read as they stand, so the guides must be solved first.
void followLanes(const VerletStrandSolver& solver, VerletNode* nodes, const VerletRestPosition* rest,
                 std::size_t count, std::size_t strandStride, std::size_t followerOffset, std::size_t strands,
                 const VerletLaneSolver::Cards* cards) {
    if (count == 0 || strands == 0) {
        return;
    }
    const D d;
    const std::size_t n = hn::Lanes(d);
    thread_local std::vector<float> scratch;
    scratch.resize(count * FIELDS * n);
    const Lanes lanes(solver, scratch.data());
    for (std::size_t first = 0; first < strands; first += n) {
        const std::size_t used = std::min(n, strands - first);
        // As `VerletStrandSolver::follow`: the guide's displacement on the follower's own rest shape.
        for (std::size_t lane = 0; lane < n; ++lane) {
            const std::size_t base = (first + std::min(lane, used - 1)) * strandStride;
            const VerletNode* guide = nodes + base;
            const VerletRestPosition* guideRest = rest + base;
            const VerletRestPosition* shape = guideRest + followerOffset;
            for (std::size_t i = 0; i < count; ++i) {
                // Both positions of the guide are shifted by the same rest offset, so a follower
                // starts with the guide's velocity. A guide node at x = 5 with rest x = 4 and
                // follower rest x = 4.5 puts the follower at 5.5.
                const glm::vec3 offset = shape[i].position - guideRest[i].position;
                VerletNode node = nodes[base + followerOffset + i];
                node.position = guide[i].position + offset;
                node.previousPosition = guide[i].previousPosition + offset;
                node.strandPosition = guide[i].strandPosition;
                node.pinned = guide[i].pinned;
                node.halfWidth = shape[i].halfWidth;
                node.restLength = i > 0 ? glm::distance(shape[i].position, shape[i - 1].position) : 0.0f;
                const float values[] = {
                    node.position.x,         node.position.y,         node.position.z,
                    node.previousPosition.x, node.previousPosition.y, node.previousPosition.z,
                    shape[i].sourceNormal.x, shape[i].sourceNormal.y, shape[i].sourceNormal.z};
                // Rest segment, pull share and rest length are not filled here and may be stale.
                // `collide` and `orient` do not read them, but `iterate` and `finish` do and must
                // not be run on these lanes.
                const Field fields[] = {PX, PY, PZ, QX, QY, QZ, NX, NY, NZ};
                for (std::size_t f = 0; f < std::size(fields); ++f) {
                    lanes.row(i, fields[f])[lane] = values[f];
                }
                if (lane < used) {
                    nodes[base + followerOffset + i] = node;
                }
            }
        }
        const std::size_t fixed =
            std::min(count, static_cast<std::size_t>(1 + std::max(solver.fixedNodes, 0)));
        // Only collisions are applied, with no length correction afterwards, so a pushed follower
        // node may stretch its neighbouring segments.
        for (std::size_t i = fixed; i < count; ++i) {
            lanes.collide(i);
        }
        writeBack(lanes, nodes, first, used, strandStride, followerOffset, fixed, count, cards);
    }
}

} // namespace PlumoGroomingTool::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace PlumoGroomingTool {

// Builds the table of this function's per-target versions. It belongs in the HWY_ONCE part, as the
// rest of the file is compiled several times and would define it repeatedly.
HWY_EXPORT(solveLanes);
HWY_EXPORT(followLanes);

// Handles at most MAX_STRANDS strands and ignores the rest, so a caller with more must split them
// over several calls.
void VerletLaneSolver::solve(const VerletStrandSolver& solver, VerletNode* nodes,
                             const VerletRestPosition* rest, std::size_t strandPoints,
                             std::size_t strandStride, std::size_t strands, const Cards* cards) {
    // Picks the best compiled version for the CPU at run time.
    HWY_DYNAMIC_DISPATCH(solveLanes)
    (solver, nodes, rest, strandPoints, strandStride, std::min(strands, MAX_STRANDS), cards);
}

// Has the same strand limit as `solve`, and has to be called after it, since followers copy the
// guides' solved positions.
void VerletLaneSolver::follow(const VerletStrandSolver& solver, VerletNode* nodes,
                              const VerletRestPosition* rest, std::size_t strandPoints,
                              std::size_t strandStride, std::size_t followerOffset, std::size_t strands,
                              const Cards* cards) {
    HWY_DYNAMIC_DISPATCH(followLanes)
    (solver, nodes, rest, strandPoints, strandStride, followerOffset, std::min(strands, MAX_STRANDS), cards);
}

} // namespace PlumoGroomingTool
#endif
