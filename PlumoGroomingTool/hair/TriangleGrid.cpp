/*
 * Files triangles into a uniform grid of cubic cells once, in the constructor, and then finds the
 * triangle nearest to a point by searching shells of cells outwards from the point's own cell. The
 * constructor bounds the finite triangles, derives the cell size, then counts the triangles per
 * cell and fills them in. A triangle goes into each cell its bounding box touches, so one query
 * may test it repeatedly without changing the result. Filing and searching share the same
 * position-to-cell mapping, so the origin, cell size and dimensions must be set before either.
 */
#include "PlumoGroomingTool/hair/TriangleGrid.h"

#include "engine/math/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PlumoGroomingTool {
namespace {

/// Most cells per axis.
constexpr int kMostCells = 128;

bool finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

TriangleGrid::TriangleGrid(std::vector<glm::vec3> corners) : corners_(std::move(corners)) {
    // Integer division drops leftover corners that make no full triangle. Unusable triangles keep
    // their numbers, so the indices still match the caller's order.
    const std::size_t triangles = corners_.size() / 3;
    const auto usable = [this](std::size_t t) {
        return finite(corners_[3 * t]) && finite(corners_[3 * t + 1]) && finite(corners_[3 * t + 2]);
    };
    glm::vec3 low(std::numeric_limits<float>::max());
    glm::vec3 high(std::numeric_limits<float>::lowest());
    for (std::size_t t = 0; t < triangles; ++t) {
        if (usable(t)) {
            for (int c = 0; c < 3; ++c) {
                low = glm::min(low, corners_[3 * t + static_cast<std::size_t>(c)]);
                high = glm::max(high, corners_[3 * t + static_cast<std::size_t>(c)]);
            }
        }
    }
    // With no usable triangle the bounds keep their inverted start values. One empty cell is left,
    // and the empty entries_ makes nearest return none.
    if (!(low.x <= high.x)) {
        starts_.assign(2, 0);
        return;
    }
    // Cubic cells, about one triangle each.
    const glm::vec3 size = high - low;
    const float largest = std::max({size.x, size.y, size.z, 1e-30f});
    // A flat mesh has no volume, so each side counts as at least a thousandth of the largest. 100
    // triangles over 10 × 10 × 0 give a volume of 10 × 10 × 0.01 = 1, cells of about 0.215 and a
    // grid of 47 × 47 × 1.
    const glm::vec3 sides = glm::max(size, glm::vec3(largest * 1e-3f));
    cellSize_ = std::max(
        std::cbrt(sides.x * sides.y * sides.z / static_cast<float>(std::max<std::size_t>(triangles, 1))),
        largest / static_cast<float>(kMostCells));
    origin_ = low;
    dims_ = glm::clamp(glm::ivec3(glm::ceil(size / cellSize_)), glm::ivec3(1), glm::ivec3(kMostCells));
    const std::size_t cells = static_cast<std::size_t>(dims_.x) * static_cast<std::size_t>(dims_.y) *
                              static_cast<std::size_t>(dims_.z);
    std::vector<std::uint32_t> counts(cells + 1, 0);
    const auto forEachCell = [&](std::size_t t, auto&& visit) {
        const glm::vec3& a = corners_[3 * t];
        const glm::vec3& b = corners_[3 * t + 1];
        const glm::vec3& c = corners_[3 * t + 2];
        const glm::ivec3 from = cellOf(glm::min(a, glm::min(b, c)));
        const glm::ivec3 to = cellOf(glm::max(a, glm::max(b, c)));
        for (int x = from.x; x <= to.x; ++x) {
            for (int y = from.y; y <= to.y; ++y) {
                for (int z = from.z; z <= to.z; ++z) {
                    visit(indexOf({x, y, z}));
                }
            }
        }
    };
    // Counts go one slot up so that the running sum yields starts: cells with 2 and 1 triangles
    // give 0, 2, 1 and then 0, 2, 3.
    for (std::size_t t = 0; t < triangles; ++t) {
        if (usable(t)) {
            forEachCell(t, [&](std::size_t cell) { ++counts[cell + 1]; });
        }
    }
    for (std::size_t c = 0; c < cells; ++c) {
        counts[c + 1] += counts[c];
    }
    // Copied before the fill, which advances counts as its write positions.
    starts_ = counts;
    entries_.resize(counts[cells]);
    for (std::size_t t = 0; t < triangles; ++t) {
        if (usable(t)) {
            forEachCell(t,
                        [&](std::size_t cell) { entries_[counts[cell]++] = static_cast<std::uint32_t>(t); });
        }
    }
}

glm::ivec3 TriangleGrid::cellOf(const glm::vec3& p) const {
    const glm::vec3 cell = glm::floor((p - origin_) / cellSize_);
    // Clamped while still a float, because a far query could give a value no int can hold. The
    // clamp also puts the box's upper faces into the last cell.
    return glm::ivec3(glm::clamp(cell, glm::vec3(0.0f), glm::vec3(dims_ - 1)));
}

std::size_t TriangleGrid::indexOf(const glm::ivec3& cell) const {
    // z runs fastest: with dims_ 4, 3, 2 the cell 1, 2, 1 has index (1 × 3 + 2) × 2 + 1 = 11.
    return (static_cast<std::size_t>(cell.x) * static_cast<std::size_t>(dims_.y) +
            static_cast<std::size_t>(cell.y)) *
               static_cast<std::size_t>(dims_.z) +
           static_cast<std::size_t>(cell.z);
}

std::optional<TriangleGrid::Hit> TriangleGrid::nearest(const glm::vec3& p) const {
    if (entries_.empty() || !finite(p)) {
        return std::nullopt;
    }
    std::optional<Hit> best;
    const auto test = [&](std::uint32_t t) {
        const glm::vec3 point =
            engine::closestPointOnTriangle(p, corners_[3 * t], corners_[3 * t + 1], corners_[3 * t + 2]);
        const float d = glm::dot(point - p, point - p);
        // Shells meet triangles out of index order, so ties need the explicit index test.
        if (!best || d < best->distanceSquared || (d == best->distanceSquared && t < best->triangle)) {
            best = Hit{t, point, d};
        }
    };
    // Shells of cells around the query's (clamped) cell: a point of the grid box outside the cells seen so
    // far is at least `ring` cells from the query's projection onto the box, and so from the query.
    const glm::ivec3 centre = cellOf(p);
    const int rings = std::max({dims_.x, dims_.y, dims_.z});
    for (int ring = 0; ring < rings; ++ring) {
        const glm::ivec3 from = glm::max(centre - ring, glm::ivec3(0));
        const glm::ivec3 to = glm::min(centre + ring, dims_ - 1);
        const auto visit = [&](int x, int y, int z) {
            const std::size_t c = indexOf({x, y, z});
            for (std::uint32_t e = starts_[c]; e < starts_[c + 1]; ++e) {
                test(entries_[e]);
            }
        };
        for (int x = from.x; x <= to.x; ++x) {
            for (int y = from.y; y <= to.y; ++y) {
                // A column on the shell's x or y side is new over its whole z range. Ring 0 takes
                // this branch too, so the centre cell is visited once.
                if (std::abs(x - centre.x) == ring || std::abs(y - centre.y) == ring) {
                    for (int z = from.z; z <= to.z; ++z) {
                        visit(x, y, z);
                    }
                    continue;
                }
                // Inside the shell's x and y range only its two z faces are new.
                if (centre.z - ring >= 0) {
                    visit(x, y, centre.z - ring);
                }
                if (centre.z + ring < dims_.z) {
                    visit(x, y, centre.z + ring);
                }
            }
        }
        const float reach = static_cast<float>(ring) * cellSize_;
        // With cells of 0.5, ring 2 ends the search once the best squared distance is at most 1;
        // ring 0 ends it only at distance 0.
        if (best && best->distanceSquared <= reach * reach) {
            break;
        }
    }
    return best;
}

} // namespace PlumoGroomingTool
