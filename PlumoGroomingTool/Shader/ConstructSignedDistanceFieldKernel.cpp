#include "PlumoGroomingTool/Shader/ConstructSignedDistanceFieldKernel.h"

#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/SignedDistanceCell.h"
#include "engine/gpu/KernelBindings.h"
#include "engine/math/Geometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace PlumoGroomingTool {

namespace {

/// Rounding margin of the distance bounds, relative to the size of the coordinates.
constexpr float BOUND_MARGIN = 1e-5f;

/// Cells from .. to (inclusive) along one axis; empty when from > to.
struct CellRange {
    int from = 0;
    int to = -1;
};

/// The cells [from, to] clipped to a grid of `cells` cells.
CellRange clip(double from, double to, int cells) {
    from = std::max(from, 0.0);
    to = std::min(to, static_cast<double>(cells - 1));
    return from <= to ? CellRange{static_cast<int>(from), static_cast<int>(to)} : CellRange{};
}

/// A point of the xz plane, in double precision so that shared edges give exactly opposite edge values.
struct PlanePoint {
    double x;
    double z;
    bool operator<(const PlanePoint& other) const { return x < other.x || (x == other.x && z < other.z); }
};

double cross(const PlanePoint& origin, const PlanePoint& to, const PlanePoint& p) {
    return (to.x - origin.x) * (p.z - origin.z) - (to.z - origin.z) * (p.x - origin.x);
}

/// Positive when `p` lies left of the edge from `from` to `to`. Computed from the edge's lower end point, so
/// the two triangles of a shared edge see exactly opposite values.
double edgeValue(const PlanePoint& from, const PlanePoint& to, const PlanePoint& p) {
    return from < to ? cross(from, to, p) : -cross(to, from, p);
}

/// Whether a column on the edge from `from` to `to` of a counter-clockwise triangle belongs to it. Of the
/// two triangles sharing an edge, which run it in opposite directions, exactly one owns it.
bool ownsEdge(const PlanePoint& from, const PlanePoint& to) {
    return to.z < from.z || (to.z == from.z && to.x > from.x);
}

/// Lowers the distance bits of a cell to those of its distance from the triangle, keeping its parity. The
/// distance is computed only when `bound` (a lower bound of it) is below the cell's distance: the cells of a
/// small triangle's band mostly hold a nearer triangle's distance already.
template <class Distance>
void lowerDistance(std::uint32_t& cell, float bound, const Distance& distance) {
    std::atomic_ref<std::uint32_t> value(cell);
    std::uint32_t old = value.load(std::memory_order_relaxed);
    if (bound >= SignedDistanceCell::distance(old)) {
        return;
    }
    const std::uint32_t bits = SignedDistanceCell::distanceBits(distance());
    while ((old & ~SignedDistanceCell::INSIDE_BIT) > bits &&
           !value.compare_exchange_weak(old, bits | (old & SignedDistanceCell::INSIDE_BIT),
                                        std::memory_order_relaxed)) {
    }
}

} // namespace

ConstructSignedDistanceFieldKernel::ConstructSignedDistanceFieldKernel()
    : ComputeKernel(std::string(SDFColliderProperty::CONSTRUCT_KERNEL), {GROUP_SIZE, 1, 1}) {}

void ConstructSignedDistanceFieldKernel::bind(engine::KernelBindings& bindings) {
    grid_ = SignedDistanceGrid::fromBindings(bindings);
    field_ = bindings.buffer<std::uint32_t>(SDFColliderProperty::SIGNED_DISTANCE_FIELD);
    indices_ = bindings.buffer<const std::uint32_t>(SDFColliderProperty::TRIMESH_VERTEX_INDICES);
    vertices_ = bindings.buffer<const MeshProperties>(SDFColliderProperty::COLL_MESH_VERTEX_POSITIONS);
    rootMatrix_ = bindings.getMatrix(SDFColliderProperty::ROOT_MATRIX);
    const int triangles = std::max(bindings.getInt(SDFColliderProperty::NUM_TRIANGLES), 0);
    triangles_ = grid_.isValid() && grid_.fitsIn(field_.size(), bindings)
                     ? std::min(static_cast<std::size_t>(triangles), indices_.size() / 3)
                     : 0;
}

void ConstructSignedDistanceFieldKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t t = thread.dispatchThreadId.x;
    if (t >= triangles_) {
        return;
    }
    glm::vec3 corners[3];
    for (std::size_t k = 0; k < 3; ++k) {
        const std::uint32_t index = indices_[3 * t + k];
        if (index >= vertices_.size()) {
            return;
        }
        corners[k] = glm::vec3(rootMatrix_ * glm::vec4(vertices_[index].sourceVertex, 1.0f));
    }
    writeDistances(corners[0], corners[1], corners[2]);
    flipParities(corners[0], corners[1], corners[2]);
}

void ConstructSignedDistanceFieldKernel::writeDistances(const glm::vec3& a, const glm::vec3& b,
                                                        const glm::vec3& c) const {
    const glm::vec3 low = (glm::min(a, glm::min(b, c)) - grid_.origin) / grid_.cellSize;
    const glm::vec3 high = (glm::max(a, glm::max(b, c)) - grid_.origin) / grid_.cellSize;
    CellRange range[3];
    for (int axis = 0; axis < 3; ++axis) {
        range[axis] = clip(std::floor(static_cast<double>(low[axis])) - SignedDistanceCell::BAND_CELLS,
                           std::floor(static_cast<double>(high[axis])) + SignedDistanceCell::BAND_CELLS,
                           grid_.cells(axis));
    }
    // Lower bounds of a cell's distance: to the triangle's bounds and to its plane, less a rounding margin
    // (of the coordinates' size), so a bound never hides a distance the closest point would give.
    const glm::vec3 lowest = glm::min(a, glm::min(b, c));
    const glm::vec3 highest = glm::max(a, glm::max(b, c));
    const glm::vec3 normal = glm::cross(b - a, c - a);
    const float area = glm::length(normal);
    const glm::vec3 unitNormal = area > 0.0f ? normal / area : glm::vec3(0.0f);
    const glm::vec3 reach = glm::max(glm::abs(lowest), glm::abs(highest)) + glm::abs(grid_.origin) +
                            static_cast<float>(SignedDistanceCell::BAND_CELLS + 1) * grid_.cellSize;
    const float margin = BOUND_MARGIN * std::max({reach.x, reach.y, reach.z});
    const float band = static_cast<float>(SignedDistanceCell::BAND_CELLS) * grid_.cellSize;
    const float band2 = band * band;
    // How far a cell centre lies outside the triangle's bounds along `axis`.
    const auto outside = [&](int axis, float centre) {
        return std::max({0.0f, lowest[axis] - centre, centre - highest[axis]});
    };
    for (int z = range[2].from; z <= range[2].to; ++z) {
        const float oz = outside(2, grid_.cellCentre(0, 0, z).z);
        if (oz * oz > band2) {
            continue;
        }
        for (int y = range[1].from; y <= range[1].to; ++y) {
            const float oy = outside(1, grid_.cellCentre(0, y, 0).y);
            if (oy * oy + oz * oz > band2) {
                continue;
            }
            for (int x = range[0].from; x <= range[0].to; ++x) {
                const glm::vec3 centre = grid_.cellCentre(x, y, z);
                const float ox = outside(0, centre.x);
                const float bounds2 = ox * ox + oy * oy + oz * oz;
                if (bounds2 > band2) {
                    continue;
                }
                const float bound =
                    std::max(std::sqrt(bounds2), std::abs(glm::dot(unitNormal, centre - a))) - margin;
                lowerDistance(field_[grid_.cellIndex(x, y, z)], bound, [&] {
                    return glm::distance(centre, engine::closestPointOnTriangle(centre, a, b, c));
                });
            }
        }
    }
}

void ConstructSignedDistanceFieldKernel::flipParities(const glm::vec3& a, const glm::vec3& b,
                                                      const glm::vec3& c) const {
    PlanePoint p0{a.x, a.z};
    PlanePoint p1{b.x, b.z};
    PlanePoint p2{c.x, c.z};
    double y0 = a.y;
    double y1 = b.y;
    double y2 = c.y;
    const double area = cross(p0, p1, p2);
    if (area == 0.0) {
        return; // seen edge-on from above: no column passes through it
    }
    if (area < 0.0) {
        std::swap(p1, p2);
        std::swap(y1, y2);
    }
    const double cell = grid_.cellSize;
    const auto columns = [&](double low, double high, double origin, int cells) {
        return clip(std::ceil((low - origin) / cell - 0.5), std::floor((high - origin) / cell - 0.5), cells);
    };
    const CellRange xs =
        columns(std::min({p0.x, p1.x, p2.x}), std::max({p0.x, p1.x, p2.x}), grid_.origin.x, grid_.numCellsX);
    const CellRange zs =
        columns(std::min({p0.z, p1.z, p2.z}), std::max({p0.z, p1.z, p2.z}), grid_.origin.z, grid_.numCellsZ);
    const auto covers = [](double value, const PlanePoint& from, const PlanePoint& to) {
        return value > 0.0 || (value == 0.0 && ownsEdge(from, to));
    };
    for (int z = zs.from; z <= zs.to; ++z) {
        for (int x = xs.from; x <= xs.to; ++x) {
            const PlanePoint column{grid_.origin.x + (x + 0.5) * cell, grid_.origin.z + (z + 0.5) * cell};
            const double w0 = edgeValue(p1, p2, column);
            const double w1 = edgeValue(p2, p0, column);
            const double w2 = edgeValue(p0, p1, column);
            if (!covers(w0, p1, p2) || !covers(w1, p2, p0) || !covers(w2, p0, p1)) {
                continue;
            }
            const double height = (w0 * y0 + w1 * y1 + w2 * y2) / (w0 + w1 + w2);
            const CellRange below =
                clip(0.0, std::ceil((height - grid_.origin.y) / cell - 0.5) - 1.0, grid_.numCellsY);
            for (int y = below.from; y <= below.to; ++y) {
                std::atomic_ref<std::uint32_t>(field_[grid_.cellIndex(x, y, z)])
                    .fetch_xor(SignedDistanceCell::INSIDE_BIT, std::memory_order_relaxed);
            }
        }
    }
}

} // namespace PlumoGroomingTool
