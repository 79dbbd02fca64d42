#pragma once

#include "PlumoGroomingTool/authoring/PointOnMesh.h"
#include "PlumoGroomingTool/authoring/StrandGroom.h"
#include "PlumoGroomingTool/runtime/HairStrand.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <thread>
#include <vector>

namespace engine {
class Mesh;
class Texture2D;
} // namespace engine

namespace PlumoGroomingTool {

class FurCreator;

/// Scatters strand roots (or clump guides) over the triangles of a mesh at a minimum spacing, optionally
/// limited by a mask texture, and gives every new strand the groom of the nearest strand it replaces.
///
/// `start()` copies everything it needs from the engine on the main thread, then runs the scatter on a worker
/// thread of its own. The worker stores `createdHairStrands` and `createdStrandGrooms`, runs
/// `OnCompleteAction` and sets `isCompleted` last (release order); the main thread reads the results only
/// after it saw the flag (acquire order). The scatter is deterministic: the same mesh, spacing, mask and
/// layer index always give the same strands in the same order. A job is started once and never reused.
class PointsOnMeshJob {
public:
    /// A point filed in the grid of accepted points.
    struct PointAndIndex {
        /// Its position in `output`.
        std::int32_t index = 0;
        /// Where the point lies, in mesh space.
        glm::vec3 position{0.0f};
    };
    /// An existing strand's groom filed at its root.
    struct GroomAndPosition {
        /// The existing strand's groom.
        StrandGroom groom;
        /// Where the point lies, in mesh space.
        glm::vec3 position{0.0f};
    };

    PointsOnMeshJob() = default;
    /// Cancels a running worker and waits for it.
    ~PointsOnMeshJob();
    PointsOnMeshJob(const PointsOnMeshJob&) = delete;
    PointsOnMeshJob& operator=(const PointsOnMeshJob&) = delete;

    /// Set last by the worker: the results are stored.
    std::atomic<bool> isCompleted{false};
    /// Share of the triangles scattered so far (0 … 1), for progress displays.
    std::atomic<float> progress{0.0f};
    /// Copies of the mesh's index list, vertex positions and first UV set.
    std::vector<int> triangles;
    /// Copy of the mesh's vertex positions.
    std::vector<glm::vec3> vertices;
    /// Copy of the mesh's first UV set.
    std::vector<glm::vec2> uvs;
    /// The mesh to scatter on (set by the caller).
    std::shared_ptr<engine::Mesh> mesh;
    /// Accepted points, in acceptance order.
    std::vector<PointOnMesh> output;
    /// Minimum spacing in mesh units (set by the caller).
    float distanceBetweenStrands = 0.0007f;
    /// Grid cells per axis (10, 20, … 100).
    float gridSize = 10.0f;
    /// Cells per unit length on each axis.
    glm::vec3 gridResolution{1.0f};
    /// Minimum corner of the mesh bounds.
    glm::vec3 gridZeroOffsets{0.0f};
    /// Result: one new strand per accepted point.
    std::vector<HairStrand> createdHairStrands;
    /// Result: one groom per new strand, same order.
    std::vector<StrandGroom> createdStrandGrooms;
    /// The authoring component whose active groom layer's mask limits the scatter; may be null.
    FurCreator* furCreator = nullptr;
    /// The mask when there is no authoring component (red channel; null: no mask).
    std::shared_ptr<const engine::Texture2D> maskSource;
    /// Run by the worker after the results are stored.
    std::function<void()> OnCompleteAction;
    /// Grooms of the strands being replaced, and those strands, in the same order.
    std::vector<StrandGroom> existingGrooms;
    /// The strands being replaced, in the order of `existingGrooms`.
    std::vector<HairStrand> existingHairStrands;
    /// The job places clump guides (new guides take `StrandGroom::Clone` of the nearest groom).
    bool isClumpJob = false;
    /// Mixed into the random hash: the layer index for strand jobs, 0 for clump jobs.
    float layerIndex = 0.0f;
    /// Added to the hash inputs of the candidates: another seed gives another scatter (0: the standard one).
    float seed = 0.0f;
    /// 8-bit RGBA copy of the mask texture, row by row from the bottom; empty without a mask.
    std::vector<glm::u8vec4> maskTexture;
    /// Width and height of the mask.
    glm::vec2 maskTextureSize{0.0f};

    /// On the main thread: `setupValues()`, then starts the worker.
    void start();
    /// Stops the worker promptly and waits for it; a job cancelled before storing its results never stores
    /// them, runs `OnCompleteAction` or sets `isCompleted`.
    void cancel();
    /// The copies, the grid and the mask pixels (main thread).
    void setupValues();
    /// The whole scatter: the worker `start()` makes runs it, and `cancel()` stops it there. Called directly
    /// after `setupValues()`, it scatters on the caller's thread and cannot be cancelled.
    void execute();

    /// trunc(max(longest edge × 0.5 / spacing, 2)).
    int getNumberOfSamples(const glm::vec3& vert1, const glm::vec3& vert2, const glm::vec3& vert3) const;
    /// Largest bounds side ÷ `distance`, clamped to [5, 100], rounded up to a multiple of 10.
    float getGridSize(float distance) const;
    /// `gridSize` ÷ each side of the mesh bounds.
    glm::vec3 getGridResolution() const;
    /// The smallest distance from `candidate` to an accepted point in the 27 cells around it (the largest
    /// float when there is none).
    float getClosestDistance(const glm::vec3& candidate) const;
    /// The `output` index of the accepted point nearest to `candidate` within `neighborCells` cells, widening
    /// to 4 cells and then the whole grid; −1 when there is none.
    int getClosestClumpGuideIndex(const glm::vec3& candidate, int neighborCells) const;
    /// The existing groom nearest to the point within `neighborCells` cells, widening to 4 and 10 cells;
    /// the first existing groom when none is that near.
    StrandGroom getClosesExistingGroom(const PointOnMesh& pointOnMesh, int neighborCells) const;
    /// Appends the point to `output` and files it in the grid.
    void addPoint(const PointOnMesh& pointOnMesh);
    /// Files every existing strand's groom at its root (strands outside the mesh are skipped).
    void addExistingPointsToGrid();
    /// 768 without a mask; else the sum of the red values under the triangle's three vertex UVs.
    int triangleMaskedAmount(const PointOnMesh& pointOnMesh) const;
    /// Whether the mask's red value under the point is below 128.
    bool isPointMasked(const PointOnMesh& pointOnMesh) const;
    /// Copies the pixels of `texture` into `maskTexture` as 8-bit RGBA.
    void fixTextureFormat(const engine::Texture2D& texture);
    /// The existing grooms are present, not empty and as many as the existing strands.
    bool hasExistingGroom() const;

private:
    template <class T>
    using Grid = std::vector<std::unique_ptr<std::vector<T>>>;

    /// The cell index of `p`, clamped into the grid.
    std::size_t fileCell(const glm::vec3& p) const;
    /// Calls `visit(entry)` for every entry within `radius` cells of `p`, x outermost, then y, then z.
    template <class T, class Visit>
    void forEachNear(const Grid<T>& grid, const glm::vec3& p, int radius, Visit&& visit) const;
    /// The red value of the mask pixel under `uv`.
    int maskRed(const glm::vec2& uv) const;

    int cells_ = 10;
    glm::vec3 boundsSize_{0.0f};
    Grid<PointAndIndex> newPointsOnGrid_;
    Grid<GroomAndPosition> existingPointsOnGrid_;
    bool usableExistingGrooms_ = false;
    /// The worker's stop request; one that is never requested when `execute()` is called directly.
    std::stop_token stop_;
    std::jthread thread_;
};

} // namespace PlumoGroomingTool
