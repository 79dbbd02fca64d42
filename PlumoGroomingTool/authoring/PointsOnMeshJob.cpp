/*
 * Scatters points over a mesh by trying hashed candidates on each triangle and keeping those that
 * pass the mask and lie far enough from the points already kept. The inputs are copied and two
 * grids of equal layout are sized before the worker starts; one grid then files accepted points
 * for the spacing test, the other files old grooms by position. Once the points are settled, each
 * becomes a strand with either a nearby old groom or the zero groom. Results are built aside and
 * published together, with the completion flag last.
 */
#include "PlumoGroomingTool/authoring/PointsOnMeshJob.h"

#include "PlumoGroomingTool/authoring/BaryCentricExtensions.h"
#include "PlumoGroomingTool/authoring/FurCreator.h"
#include "PlumoGroomingTool/authoring/GroomContainer.h"
#include "PlumoGroomingTool/runtime/Extensions.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PlumoGroomingTool {
namespace {

float rand(float x, float y) {
    return Extensions::rand({x, y});
}

// Takes a float because strands store their vertex indices as floats. NaN fails both comparisons
// and counts as outside.
bool inside(const std::vector<glm::vec3>& vertices, float index) {
    return index >= 0.0f && index < static_cast<float>(vertices.size());
}

} // namespace

// The worker uses the job's members, so it has to end before they are destroyed.
PointsOnMeshJob::~PointsOnMeshJob() {
    cancel();
}

void PointsOnMeshJob::start() {
    // Must finish before the thread exists: the worker then works on the copies and does not read
    // the engine's mesh or texture.
    setupValues();
    thread_ = std::jthread([this](std::stop_token stop) {
        // Only the worker writes and reads this member. cancel() reaches the same stop state
        // through the thread object, so the token needs no lock.
        stop_ = std::move(stop);
        execute();
    });
}

// Does nothing for a job that was never started or was already joined. It must not be called from
// OnCompleteAction, which runs on the worker, as a thread cannot join itself.
void PointsOnMeshJob::cancel() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

void PointsOnMeshJob::execute() {
    const std::stop_token& stop = stop_;
    try {
        usableExistingGrooms_ = hasExistingGroom();
        // Has to run before grooms are looked up below, and needs the vertices and grid sizes from
        // setupValues().
        addExistingPointsToGrid();
        const std::size_t triangleCount = triangles.size() / 3;
        for (std::size_t t = 0; t < triangleCount; ++t) {
            // Checked once per triangle, so a cancel waits for at most one triangle's candidates
            // here.
            if (stop.stop_requested()) {
                return;
            }
            // Relaxed order is enough because no other data depends on this value. It stays below
            // 1 even at the end: with 200 triangles the last value stored is 0.995.
            progress.store(static_cast<float>(t) / static_cast<float>(triangleCount),
                           std::memory_order_relaxed);
            const int i1 = triangles[3 * t];
            const int i2 = triangles[3 * t + 1];
            const int i3 = triangles[3 * t + 2];
            if (!inside(vertices, static_cast<float>(i1)) || !inside(vertices, static_cast<float>(i2)) ||
                !inside(vertices, static_cast<float>(i3))) {
                continue;
            }
            PointOnMesh point{{},
                              i1,
                              i2,
                              i3,
                              vertices[static_cast<std::size_t>(i1)],
                              vertices[static_cast<std::size_t>(i2)],
                              vertices[static_cast<std::size_t>(i3)]};
            // A triangle without area has no surface to root strands on (its barycentric coordinates would
            // put them off the mesh).
            if (glm::length(glm::cross(point.vertex2 - point.vertex1, point.vertex3 - point.vertex1)) <=
                0.0f) {
                continue;
            }
            const int masked = triangleMaskedAmount(point);
            const int samples = getNumberOfSamples(point.vertex1, point.vertex2, point.vertex3);
            const float layer = layerIndex;
            const int ti = static_cast<int>(t);
            for (int j = 0; j < samples; ++j) {
                // A seed of 0 adds nothing, so the standard scatter stays bit for bit the same.
                float r1 = rand(layer + static_cast<float>(ti + j) + seed,
                                (layer + static_cast<float>(3 * ti)) + static_cast<float>(2 * j) + seed);
                // The hash inputs combine layer, triangle, candidate and seed, so no generator
                // state is carried along. Changing any term, or the order of the float additions,
                // changes the scatter of existing projects.
                float r2 = rand(layer * 0.5f + static_cast<float>(3 * ti + j) + seed,
                                layer * 0.5f + static_cast<float>(2 * j * i2) + seed);
                // Folds the far half of the parallelogram back onto the triangle, keeping the
                // spread even: 0.8 and 0.6 add up to 1.4 and become 0.2 and 0.4.
                if (r1 + r2 > 1.0f) {
                    r1 = 1.0f - r1;
                    r2 = 1.0f - r2;
                }
                point.pos = point.vertex1 + (point.vertex2 - point.vertex1) * r1 +
                            (point.vertex3 - point.vertex1) * r2;
                // 765 is three corners at full red, 255 each; such a triangle is taken as unmasked
                // without a lookup per point. Masked candidates are dropped before the spacing
                // test and never filed, so they block no neighbours.
                if (masked < 765 && isPointMasked(point)) {
                    continue;
                }
                // Earlier points win: a candidate is compared with those accepted so far, so
                // triangle and candidate order decide the result. A distance equal to the spacing
                // is rejected.
                if (getClosestDistance(point.pos) > distanceBetweenStrands) {
                    addPoint(point);
                }
            }
        }

        // Filled locally so that a cancel halfway leaves the public results untouched.
        std::vector<HairStrand> strands;
        std::vector<StrandGroom> grooms;
        strands.reserve(output.size());
        grooms.reserve(output.size());
        for (const PointOnMesh& point : output) {
            if (stop.stop_requested()) {
                return;
            }
            strands.push_back(FurCreator::createPointAtPosition(point, uvs));
            // This check also protects the lookup's last fallback, which takes the first existing
            // groom and needs a list that is not empty.
            if (usableExistingGrooms_) {
                const StrandGroom nearest = getClosesExistingGroom(point, 1);
                grooms.push_back(isClumpJob ? nearest.Clone() : nearest);
            } else {
                grooms.push_back(StrandGroom::zero());
            }
        }
        // The last point where a cancel takes effect. After it the results are stored and the
        // action runs, and cancel() waits for both.
        if (stop.stop_requested()) {
            return;
        }
        createdHairStrands = std::move(strands);
        createdStrandGrooms = std::move(grooms);
        // Runs on the worker thread, before the flag is set. If it throws, the results are already
        // stored but isCompleted stays false.
        if (OnCompleteAction) {
            OnCompleteAction();
        }
        // Emptied before the flag is set, because the main thread may use the job's members as
        // soon as it sees the flag.
        maskTexture.clear();
        isCompleted.store(true, std::memory_order_release);
    } catch (...) {
        // A failed scatter never reports completion; its caller keeps waiting until it cancels.
    }
}

void PointsOnMeshJob::setupValues() {
    const engine::Bounds bounds = mesh ? mesh->bounds() : engine::Bounds(glm::vec3(0.0f), glm::vec3(0.0f));
    boundsSize_ = bounds.size();
    // Order matters: the grid size needs the bounds size, and the resolution needs both. Without a
    // mesh the bounds are zero and the grid falls back to 10 cells per axis.
    gridSize = getGridSize(distanceBetweenStrands);
    gridResolution = getGridResolution();
    gridZeroOffsets = bounds.min();
    cells_ = static_cast<int>(gridSize);
    // Between 1,000 cells and 1,000,000 at 100 per axis. Each starts as a null pointer and gets
    // its list when the first entry is filed, which keeps empty cells small.
    const auto cellCount = static_cast<std::size_t>(cells_) * static_cast<std::size_t>(cells_) *
                           static_cast<std::size_t>(cells_);
    newPointsOnGrid_ = Grid<PointAndIndex>(cellCount);
    existingPointsOnGrid_ = Grid<GroomAndPosition>(cellCount);
    if (mesh) {
        vertices = mesh->vertices();
        triangles = mesh->triangles();
        uvs = mesh->uv(0);
    }
    output.clear();
    // The active layer's mask takes precedence; this one remains in use when there is no
    // component, no active layer or no mask on that layer.
    std::shared_ptr<const engine::Texture2D> mask = maskSource;
    if (furCreator != nullptr && furCreator->groomContainer) {
        if (const auto layer = furCreator->groomContainer->getActiveLayer(); layer && layer->maskTexture) {
            mask = layer->maskTexture;
        }
    }
    // An empty pixel list is how the mask tests recognise that there is no mask, so old pixels
    // must go first.
    maskTexture.clear();
    maskTextureSize = glm::vec2(0.0f);
    if (mask) {
        fixTextureFormat(*mask);
    }
}

int PointsOnMeshJob::getNumberOfSamples(const glm::vec3& vert1, const glm::vec3& vert2,
                                        const glm::vec3& vert3) const {
    const float longest =
        std::max({glm::distance(vert1, vert2), glm::distance(vert2, vert3), glm::distance(vert3, vert1)});
    // An edge of 0.1 at spacing 0.01 gives 5 candidates. At spacing 0.03 the quotient is 1.67, so
    // the minimum of 2 applies.
    return static_cast<int>(std::max(longest * 0.5f / distanceBetweenStrands, 2.0f));
}

float PointsOnMeshJob::getGridSize(float distance) const {
    const float largest = std::max({boundsSize_.x, boundsSize_.y, boundsSize_.z});
    float c = largest / distance;
    // Clamping would not remove the NaN that 0 / 0 gives, so it is caught first. A ratio of 37.4
    // ends as 40 cells, 3 as 10 and 250 as 100.
    c = std::isnan(c) ? 5.0f : std::clamp(c, 5.0f, 100.0f);
    const float r = std::fmod(c, 10.0f);
    return r != 0.0f ? c + (10.0f - r) : c;
}

glm::vec3 PointsOnMeshJob::getGridResolution() const {
    // A flat mesh has a side of 0; a resolution of 0 puts all its points in cell 0 on that axis
    // instead of dividing by zero.
    const auto perAxis = [this](float side) { return side > 0.0f ? gridSize / side : 0.0f; };
    return {perAxis(boundsSize_.x), perAxis(boundsSize_.y), perAxis(boundsSize_.z)};
}

std::size_t PointsOnMeshJob::fileCell(const glm::vec3& p) const {
    const glm::vec3 c = (p - gridZeroOffsets) * gridResolution;
    const float last = static_cast<float>(cells_ - 1);
    const auto axis = [last](float value) {
        // A point on the maximum corner scales to exactly the cell count, for example 10 where the
        // last cell is 9, so it is clamped into the last cell.
        return static_cast<std::size_t>(std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, last));
    };
    const auto n = static_cast<std::size_t>(cells_);
    // Must match the index formula in forEachNear, or entries would be filed where no search finds
    // them. With 10 cells per axis, cell (2, 3, 4) is index 234.
    return (axis(c.x) * n + axis(c.y)) * n + axis(c.z);
}

template <class T, class Visit>
void PointsOnMeshJob::forEachNear(const Grid<T>& grid, const glm::vec3& p, int radius, Visit&& visit) const {
    // Left unclamped, unlike in fileCell; the loop limits are clipped to the grid instead. A point
    // far enough outside visits nothing.
    const glm::vec3 c = (p - gridZeroOffsets) * gridResolution;
    const auto start = [radius](float value) {
        return std::max(static_cast<long long>(std::trunc(value)) - radius, 0LL);
    };
    const auto end = [this, radius](float value) {
        return std::min(static_cast<long long>(std::trunc(value)) + radius,
                        static_cast<long long>(cells_ - 1));
    };
    const auto n = static_cast<long long>(cells_);
    // The visiting order is fixed, and within a cell it is filing order. The nearest searches
    // replace their best only on a strictly smaller distance, so this order settles ties.
    for (long long x = start(c.x); x <= end(c.x); ++x) {
        for (long long y = start(c.y); y <= end(c.y); ++y) {
            for (long long z = start(c.z); z <= end(c.z); ++z) {
                const auto& cell = grid[static_cast<std::size_t>((x * n + y) * n + z)];
                if (cell) {
                    for (const T& entry : *cell) {
                        visit(entry);
                    }
                }
            }
        }
    }
}

float PointsOnMeshJob::getClosestDistance(const glm::vec3& candidate) const {
    float closest = std::numeric_limits<float>::max();
    forEachNear(newPointsOnGrid_, candidate, 1, [&](const PointAndIndex& entry) {
        closest = std::min(closest, glm::distance(candidate, entry.position));
    });
    return closest;
}

// Stops at the first radius that holds any entry and returns the nearest within that block. The
// indices refer to output, so they are valid only while output is unchanged since the scatter.
int PointsOnMeshJob::getClosestClumpGuideIndex(const glm::vec3& candidate, int neighborCells) const {
    int best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    forEachNear(newPointsOnGrid_, candidate, neighborCells, [&](const PointAndIndex& entry) {
        const float d = glm::distance(candidate, entry.position);
        if (best < 0 || d < bestDistance) {
            best = entry.index;
            bestDistance = d;
        }
    });
    if (best >= 0) {
        return best;
    }
    if (neighborCells == 1) {
        return getClosestClumpGuideIndex(candidate, 4);
    }
    // From the second try the search jumps to the full cell count, which covers the whole grid for
    // a point on the mesh. The next call fails this test, which ends the recursion.
    if (neighborCells < cells_) {
        return getClosestClumpGuideIndex(candidate, cells_);
    }
    return -1;
}

StrandGroom PointsOnMeshJob::getClosesExistingGroom(const PointOnMesh& pointOnMesh, int neighborCells) const {
    // Points into the grid, which is not changed during the search, so only the winning groom is
    // copied.
    const GroomAndPosition* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    forEachNear(existingPointsOnGrid_, pointOnMesh.pos, neighborCells, [&](const GroomAndPosition& entry) {
        const float d = glm::distance(pointOnMesh.pos, entry.position);
        if (best == nullptr || d < bestDistance) {
            best = &entry;
            bestDistance = d;
        }
    });
    if (best != nullptr) {
        return best->groom;
    }
    if (neighborCells == 1) {
        return getClosesExistingGroom(pointOnMesh, 4);
    }
    if (neighborCells == 4) {
        return getClosesExistingGroom(pointOnMesh, 10);
    }
    // Reached for any radius other than 1 or 4 that finds nothing, including when every existing
    // strand was skipped while filing. Callers must ensure the list is not empty.
    return existingGrooms.front();
}

void PointsOnMeshJob::addPoint(const PointOnMesh& pointOnMesh) {
    // Appended first, because the index filed below is the new last position in output.
    output.push_back(pointOnMesh);
    auto& cell = newPointsOnGrid_[fileCell(pointOnMesh.pos)];
    if (!cell) {
        cell = std::make_unique<std::vector<PointAndIndex>>();
    }
    cell->push_back({static_cast<std::int32_t>(output.size() - 1), pointOnMesh.pos});
}

void PointsOnMeshJob::addExistingPointsToGrid() {
    if (!hasExistingGroom()) {
        return;
    }
    for (std::size_t k = 0; k < existingHairStrands.size(); ++k) {
        const HairStrand& strand = existingHairStrands[k];
        const glm::vec3& t = strand.triangles;
        // Truncated as the casts below do, so the test covers the same index that is then read.
        if (!inside(vertices, std::trunc(t.x)) || !inside(vertices, std::trunc(t.y)) ||
            !inside(vertices, std::trunc(t.z))) {
            continue;
        }
        // The root is rebuilt from the strand's barycentric coordinates on the current vertices,
        // so both grids use the same mesh space.
        const glm::vec3 p = Barycentric::interpolateV3(
            vertices[static_cast<std::size_t>(t.x)], vertices[static_cast<std::size_t>(t.y)],
            vertices[static_cast<std::size_t>(t.z)], strand.barycentricCoordinates);
        auto& cell = existingPointsOnGrid_[fileCell(p)];
        if (!cell) {
            cell = std::make_unique<std::vector<GroomAndPosition>>();
        }
        cell->push_back({existingGrooms[k], p});
    }
}

int PointsOnMeshJob::maskRed(const glm::vec2& uv) const {
    const int width = static_cast<int>(maskTextureSize.x);
    const int height = static_cast<int>(maskTextureSize.y);
    // Coordinates outside 0 to 1 take the edge pixel rather than repeating. At width 256, 0.5
    // gives pixel 128, and 1.0 gives 256, clamped to 255.
    const auto pixel = [](float value, int size) {
        const float scaled = std::floor(value * static_cast<float>(size));
        return std::isnan(scaled) ? 0
                                  : static_cast<int>(std::clamp(scaled, 0.0f, static_cast<float>(size - 1)));
    };
    const std::size_t index = static_cast<std::size_t>(pixel(uv.x, width)) +
                              static_cast<std::size_t>(pixel(uv.y, height)) * static_cast<std::size_t>(width);
    // A pixel missing from the copy reads as full red, which leaves the point unmasked.
    return index < maskTexture.size() ? maskTexture[index].r : 255;
}

int PointsOnMeshJob::triangleMaskedAmount(const PointOnMesh& pointOnMesh) const {
    if (maskTexture.empty()) {
        // Above the 765 limit in execute(), so no per-point mask lookup is made.
        return 768;
    }
    // A vertex without a UV reads the mask at (0, 0).
    const auto uvAt = [this](std::int32_t index) {
        return index >= 0 && static_cast<std::size_t>(index) < uvs.size()
                   ? uvs[static_cast<std::size_t>(index)]
                   : glm::vec2(0.0f);
    };
    return maskRed(uvAt(pointOnMesh.triangleIndex1)) + maskRed(uvAt(pointOnMesh.triangleIndex2)) +
           maskRed(uvAt(pointOnMesh.triangleIndex3));
}

bool PointsOnMeshJob::isPointMasked(const PointOnMesh& pointOnMesh) const {
    if (maskTexture.empty()) {
        return false;
    }
    const Barycentric coordinates = BaryCentricExtensions::creatBaryCentricMeshCoordinates(pointOnMesh);
    // Samples at the UV interpolated for the point, so a mask edge can cut through a triangle. A
    // red of 0.5 is stored as 128 and keeps its strands.
    return maskRed(coordinates.interpolatedUv(uvs)) < 128;
}

void PointsOnMeshJob::fixTextureFormat(const engine::Texture2D& texture) {
    const std::vector<glm::vec4> pixels = texture.getPixels();
    maskTexture.resize(pixels.size());
    std::transform(pixels.begin(), pixels.end(), maskTexture.begin(), [](const glm::vec4& colour) {
        // Clamped first so the value fits 8 bits, and rounded so that 0.999 becomes 255 instead of
        // being cut to 254.
        return glm::u8vec4(glm::round(glm::clamp(colour, 0.0f, 1.0f) * 255.0f));
    });
    maskTextureSize = {static_cast<float>(texture.width()), static_cast<float>(texture.height())};
}

bool PointsOnMeshJob::hasExistingGroom() const {
    // Equal sizes let one index address a strand and its groom. If they differ, all old grooms are
    // ignored and new strands start from the zero groom.
    return !existingGrooms.empty() && existingGrooms.size() == existingHairStrands.size();
}

} // namespace PlumoGroomingTool
