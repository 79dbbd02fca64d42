#pragma once

#include "PlumoGroomingTool/runtime/BitonicMergeSort.h"
#include "PlumoGroomingTool/runtime/FurStageTimes.h"
#include "PlumoGroomingTool/runtime/IndirectDrawIndexedArgs.h"
#include "PlumoGroomingTool/runtime/TriangleDistanceSorter.h"
#include "engine/gpu/ComputeBuffer.h"

#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string_view>

namespace engine {
class Camera;
class ComputeShader;
} // namespace engine

namespace PlumoGroomingTool {

class FurContainer;
class FurRendererSettings;

/// Culling, level of detail and sorting of one fur renderer's triangles, in place on the fur mesh's index
/// buffer: whole-fur culling beyond the asset's culling distance, three levels of detail by camera distance,
/// per-triangle frustum culling and strand thinning, and, with alpha sorting, a far-to-near sort of the
/// visible triangles drawn indirectly with `RenderMeshArguments`. Works on private copies of the compute
/// shaders "CullingComputeShader" and "BitonicSort"; the owner calls `dispose()` when done. On the CPU
/// compute device the far-to-near sort is `distanceSorter`, which gives the keys the bitonic sort's exact
/// order in a fraction of its time.
class CullAndSortController {
public:
    ///@{
    /// Compute shader resources the controller copies.
    static constexpr std::string_view CULLING_CS_NAME = "CullingComputeShader";
    static constexpr std::string_view BITONIC_SORT_CS_NAME = "BitonicSort";
    ///@}

    /// A controller for a fur mesh of `trianglesCount` triangles with the index buffer `indexBuffer` (32-bit
    /// indices) and the vertex buffer `furMeshBuffer` (`meshBufferStride` bytes per vertex); reads the
    /// triangles from the index buffer at once.
    CullAndSortController(int meshBufferStride, engine::ComputeBuffer indexBuffer,
                          const engine::ComputeBuffer& furMeshBuffer, int trianglesCount,
                          std::shared_ptr<FurRendererSettings> settings);
    CullAndSortController(const CullAndSortController&) = delete;
    CullAndSortController& operator=(const CullAndSortController&) = delete;

    /// Private copy of "BitonicSort".
    std::shared_ptr<engine::ComputeShader> bitonicSortComputeShader;
    /// Private copy of "CullingComputeShader".
    std::shared_ptr<engine::ComputeShader> cullAndDistanceComputeShader;
    /// The fur mesh's index buffer.
    engine::ComputeBuffer indexBuffer;
    ///@{
    /// Kernel indices.
    int distanceAndVisibility = -1;
    int assembleIndicesKernel = -1;
    int frustumCullingAndLodOnlyKernel = -1;
    int assembleVisibleTrianglesIndices = -1;
    ///@}
    /// Current level of detail 0, 1 or 2; −1 until one is chosen.
    int currentLodIndex = -1;
    /// The fur density the culling kernels thin by (`FurRendererSettings::furDensity` while level of detail
    /// applies, else 1).
    float appliedDensity = 1.0f;
    /// One 20-byte record per fur triangle.
    engine::ComputeBuffer triangles;
    /// The `CardBound` slot of each triangle's card, written by "Initialize".
    engine::ComputeBuffer triangleCards;
    /// The fur mesh's card bounds (`setCardBounds`); one unbounded slot until then.
    engine::ComputeBuffer cardBounds;
    /// Append buffer of the triangles found visible this frame.
    engine::ComputeBuffer visibleTriangles;
    /// The sort.
    std::optional<BitonicMergeSort> bitonicSorter;
    /// The sort the culling path runs (the bitonic sort's order).
    TriangleDistanceSorter distanceSorter;
    /// Sort keys, the triangle count rounded up to a power of two.
    engine::ComputeBuffer sortedKeys;
    /// CPU copy of the draw arguments.
    std::array<IndirectDrawIndexedArgs, 1> renderMeshData{};
    /// The indirect draw argument buffer: one 20-byte record.
    engine::ComputeBuffer RenderMeshArguments;
    /// The owning renderer's settings.
    std::shared_ptr<FurRendererSettings> settings;
    /// The model's size over the size the asset's start and culling distances are stated for
    /// (`FurLodProperties::kReferenceModelSize`). The distances are multiplied by it before the camera
    /// distance is compared with them, so the levels switch at the same share of the model's size in any
    /// units. The fur pipeline sets it every frame.
    float distanceScale = 1.0f;
    /// The whole fur was beyond the culling distance at the last update.
    bool IsCulled = false;
    /// Culling, sort and readback times of the last update (the other stages stay zero).
    FurStageTimes lastStageTimes;

    /// Once per rendered frame: culling by distance, level selection, the camera values, then the kernel path
    /// the settings ask for.
    void update(const engine::Camera* mainCamera, const FurContainer& furContainer,
                const glm::vec3& objectPosition);
    /// Whole-fur culling and level selection by the distance from the camera to `objectPosition`, against
    /// the asset's distances times `distanceScale`. A distance exactly at a level's start distance keeps the
    /// current level.
    void setupLod(const engine::Camera& mainCamera, const FurContainer& furContainer,
                  const glm::vec3& objectPosition);
    /// Makes `index` the current level: its strand thinning, and in the level-only mode a new index buffer.
    void setLodIndex(int index, const FurContainer& furContainer);
    /// Makes `density` (clamped to (0, 1]) the share of the strands drawn, and in the level-only mode writes
    /// a new index buffer when it changed.
    void setDensity(float density);
    /// The fur mesh's card bounds, one `CardBound` per card at `CardBound::slotOf` its first vertex, kept up
    /// to date by the kernels that write the fur's positions.
    void setCardBounds(const engine::ComputeBuffer& bounds);
    /// Frustum culling per card from the card bounds (`enabled`, when every writer of this frame's positions
    /// kept them) or per triangle.
    void setCardCulling(bool enabled);
    /// Sends the camera's view-projection, position and far plane and the frustum-culling switch.
    void sendCommonValuesToShader(const engine::Camera& mainCamera);
    /// The camera's projection × world-to-camera matrix (the fur vertices are in world space).
    static glm::mat4 getMVPMatrix(const engine::Camera& mainCamera);
    /// Frustum culling and level of detail on, occlusion culling and alpha sorting off.
    bool isFrustumAndLodOnly() const;
    /// Frustum culling off, level of detail on, occlusion culling and alpha sorting off.
    bool isLodOnly() const;
    /// Rewrites every triangle of the index buffer in place, culled ones as triangles that draw nothing.
    void dispatchFrustumAndLodOnlyKernel();
    /// Finds the visible triangles and writes them, sorted far to near with alpha sorting, to the start of
    /// the index buffer; the argument buffer then draws exactly those.
    void dispatchSortAndCullKernels();
    /// Puts the visible-triangle count into the argument buffer, reads it back, turns it into an index count
    /// and uploads it again; returns the visible-triangle count.
    int updateArgumentsBuffer();
    /// `n` when it is a power of two, else the next larger one; 1 for 0 (and negative numbers).
    static int nextPowerOf2(int n);
    /// `currentLodIndex`, at least 0.
    int getCurrentLodIndex() const;
    /// How much wider the drawn cards are made so that the thinned coat keeps its coverage: 1 over
    /// `appliedDensity`.
    float strandsWidthScale() const { return 1.0f / appliedDensity; }
    /// "Culled", "LOD 1", "LOD 2" or "LOD 3".
    std::string_view getCurrentLodName() const;
    /// Releases the controller's buffers and drops its handle of the index buffer (the fur mesh owns it).
    void dispose();

private:
    /// An indirect-argument buffer drawing the whole index buffer once.
    engine::ComputeBuffer createRenderMeshArguments();
    int trianglesCount() const { return static_cast<int>(triangles.count()); }
};

} // namespace PlumoGroomingTool
