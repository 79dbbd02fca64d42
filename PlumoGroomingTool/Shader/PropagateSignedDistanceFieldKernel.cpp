/*
 * Runs one axis pass of a squared Euclidean distance transform over the cell grid. bind picks the
 * pass's input by axis and works out how many grid rows there are; execute gathers one row into a
 * per-thread array in cell units, hands it to distanceTransform and scatters the result back in
 * squared length units. Infinity marks a cell without a source and passes through the scaling
 * unchanged, so a row that is empty in one pass adds no sources to the next.
 */
#include "PlumoGroomingTool/Shader/PropagateSignedDistanceFieldKernel.h"

#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/SignedDistanceCell.h"
#include "engine/gpu/KernelBindings.h"

#include <limits>
#include <vector>

namespace PlumoGroomingTool {

namespace {

constexpr float NONE = std::numeric_limits<float>::infinity();

/// The lower envelope of the parabolas (p − q)² + f[q] over a row of unit spacing (Felzenszwalb and
/// Huttenlocher): out[p] = min over q of (p − q)² + f[q]; infinite values of f are no sources.
void distanceTransform(std::span<const float> f, std::span<float> out) {
    // Hold the envelope from left to right: parabola vertices[k] is the lowest from bounds[k] to
    // bounds[k + 1], which is why bounds needs one element more than f.
    thread_local std::vector<int> vertices;
    thread_local std::vector<float> bounds;
    const int n = static_cast<int>(f.size());
    vertices.resize(f.size());
    bounds.resize(f.size() + 1);
    int k = -1;
    for (int q = 0; q < n; ++q) {
        if (f[q] == NONE) {
            continue;
        }
        const float fq = f[q] + static_cast<float>(q) * static_cast<float>(q);
        float s = -NONE;
        while (k >= 0) {
            const int v = vertices[k];
            // Where the parabolas of v and q cross. With f zero at v = 0 and q = 4 this is 16 / 8
            // = 2, the midpoint; raising f[4] to 8 moves it to 3. If the crossing is not right of
            // bounds[k], parabola k is nowhere lowest and is dropped.
            s = (fq - (f[v] + static_cast<float>(v) * static_cast<float>(v))) /
                static_cast<float>(2 * (q - v));
            if (s > bounds[k]) {
                break;
            }
            --k;
        }
        ++k;
        vertices[k] = q;
        bounds[k] = k == 0 ? -NONE : s;
        bounds[k + 1] = NONE;
    }
    // Without a source there is no vertex to read below, so the row stays infinite.
    if (k < 0) {
        std::fill(out.begin(), out.end(), NONE);
        return;
    }
    // j never moves back as p grows, and the infinite last bound stops it, so the scan is linear.
    int j = 0;
    for (int p = 0; p < n; ++p) {
        while (bounds[j + 1] < static_cast<float>(p)) {
            ++j;
        }
        const float d = static_cast<float>(p - vertices[j]);
        out[p] = d * d + f[vertices[j]];
    }
}

} // namespace

PropagateSignedDistanceFieldKernel::PropagateSignedDistanceFieldKernel()
    : ComputeKernel(std::string(SDFColliderProperty::PROPAGATE_KERNEL), {GROUP_SIZE, 1, 1}) {}

void PropagateSignedDistanceFieldKernel::bind(engine::KernelBindings& bindings) {
    grid_ = SignedDistanceGrid::fromBindings(bindings);
    axis_ = bindings.getInt(SDFColliderProperty::PROPAGATION_AXIS);
    estimate_ = bindings.buffer<float>(SDFColliderProperty::DISTANCE_ESTIMATE);
    field_ = {};
    previous_ = {};
    if (axis_ == 0) {
        field_ = bindings.buffer<const std::uint32_t>(SDFColliderProperty::SIGNED_DISTANCE_FIELD);
    } else {
        previous_ = bindings.buffer<const float>(SDFColliderProperty::PREVIOUS_DISTANCE_ESTIMATE);
    }
    const bool fits = grid_.fitsIn(estimate_.size(), bindings) &&
                      grid_.fitsIn(axis_ == 0 ? field_.size() : previous_.size(), bindings);
    // Zero rows make execute return at once. A 4 × 5 × 6 grid has 30 rows along x, 24 along y and
    // 20 along z.
    rows_ = fits && axis_ >= 0 && axis_ < 3 ? grid_.cellCount() / static_cast<std::size_t>(grid_.cells(axis_))
                                            : 0;
    seedDistance_ = SignedDistanceCell::SEED_CELLS * grid_.cellSize;
}

void PropagateSignedDistanceFieldKernel::execute(const engine::KernelThread& thread) const {
    const std::size_t row = thread.dispatchThreadId.x;
    if (row >= rows_) {
        return;
    }
    // The row's first cell and the step between its cells.
    const auto nx = static_cast<std::size_t>(grid_.numCellsX);
    const auto ny = static_cast<std::size_t>(grid_.numCellsY);
    std::size_t first = 0;
    std::size_t step = 1;
    if (axis_ == 0) {
        first = row * nx;
    } else if (axis_ == 1) {
        // row % nx is x and row / nx is z. With nx = 4 and ny = 5, row 6 starts at cell 2 + 1 × 20
        // = 22 and steps by 4.
        first = row % nx + row / nx * nx * ny;
        step = nx;
    } else {
        first = row;
        step = nx * ny;
    }
    const auto n = static_cast<std::size_t>(grid_.cells(axis_));
    thread_local std::vector<float> in;
    thread_local std::vector<float> out;
    in.resize(n);
    out.resize(n);
    // In cell units, so the parabolas have unit spacing.
    const float perCell = 1.0f / (grid_.cellSize * grid_.cellSize);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t cell = first + i * step;
        if (axis_ == 0) {
            const std::uint32_t value = field_[cell];
            const float distance = SignedDistanceCell::distance(value);
            // A seed keeps its own squared distance instead of zero: 0.25 away with cells of 0.5
            // gives 0.25.
            in[i] = SignedDistanceCell::isReached(value) && distance <= seedDistance_
                        ? distance * distance * perCell
                        : NONE;
        } else {
            in[i] = previous_[cell] * perCell;
        }
    }
    distanceTransform(in, out);
    for (std::size_t i = 0; i < n; ++i) {
        estimate_[first + i * step] = out[i] / perCell;
    }
}

} // namespace PlumoGroomingTool
