/*
 * Builds a signed distance field of a baked mesh on a grid with compute kernels, and dispatches
 * the kernel that collides fur nodes with it. `updateSDF` compares settings, scale and mesh shape
 * with the snapshot of the last build in `built_`. On a mismatch `createSDF` lays out the grid,
 * runs the kernels in order and stores a new snapshot; otherwise only the matrix from world space
 * to the field's space is renewed. Grid values and matrix stay set on the shader instance, so
 * `updateSDF` has to run before `collideWith`.
 */
#include "PlumoGroomingTool/simulation/SDFColliderCommon.h"

#include "PlumoGroomingTool/Shader/ConstructSignedDistanceFieldKernel.h"
#include "PlumoGroomingTool/Shader/PropagateSignedDistanceFieldKernel.h"
#include "PlumoGroomingTool/Shader/SDFColliderProperty.h"
#include "PlumoGroomingTool/Shader/VerletProperty.h"
#include "PlumoGroomingTool/runtime/CSThread.h"
#include "PlumoGroomingTool/runtime/MeshBaker.h"
#include "PlumoGroomingTool/runtime/ShaderID.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/math/Geometry.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/resources/Resources.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

namespace PlumoGroomingTool {

namespace {

/// Cells of the largest grid built (a 256 MB field); anything larger is a settings mistake.
constexpr std::size_t MAX_CELLS = std::size_t{1} << 26;

/// trunc(value) as an int; 0 for values that are not finite or do not fit.
int truncated(float value) {
    // Converting a float that does not fit an int is undefined in C++; the limit of 2.0e9 stays
    // below the largest int, 2147483647.
    return std::isfinite(value) && std::abs(value) < 2.0e9f ? static_cast<int>(value) : 0;
}

} // namespace

// Without the shader `computeShader` stays null, which `createSDF`, `updateSDF` and `collideWith`
// test before they use it.
SDFColliderCommon::SDFColliderCommon(engine::Ref<engine::Renderer> renderer,
                                     std::shared_ptr<MeshBaker> meshBaker,
                                     std::shared_ptr<VerletSimulationSettings> settings)
    : renderer(std::move(renderer)), meshBaker(std::move(meshBaker)), settings(std::move(settings)) {
    auto shader = engine::Resources::load<engine::ComputeShader>(SDFColliderProperty::COMPUTE_SHADER_NAME);
    if (!shader) {
        engine::Log::error(
            fmt::format("Plumo error: The compute shader \"{}\" is missing; no distance field is built.",
                        SDFColliderProperty::COMPUTE_SHADER_NAME));
        return;
    }
    computeShader = shader->instantiate();
    initializeSignedDistanceFieldKernel = computeShader->findKernel(SDFColliderProperty::INITIALIZE_KERNEL);
    constructSignedDistanceFieldKernel = computeShader->findKernel(SDFColliderProperty::CONSTRUCT_KERNEL);
    finalizeSignedDistanceFieldKernel = computeShader->findKernel(SDFColliderProperty::FINALIZE_KERNEL);
    collideWithVerletNodesKernel = computeShader->findKernel(SDFColliderProperty::COLLIDE_KERNEL);
    // This kernel is optional: `createSDF` runs the propagation only for an index of 0 or more.
    if (computeShader->hasKernel(SDFColliderProperty::PROPAGATE_KERNEL)) {
        propagateSignedDistanceFieldKernel = computeShader->findKernel(SDFColliderProperty::PROPAGATE_KERNEL);
    }
}

SDFColliderCommon::GridLayout SDFColliderCommon::computeGrid(const engine::Bounds& bounds,
                                                             const VerletSimulationSettings& settings) {
    const glm::vec3 min = bounds.min();
    const glm::vec3 max = bounds.max();
    const float resolution = static_cast<float>(settings.sdfColliderResolution);
    GridLayout layout;
    SignedDistanceGrid& grid = layout.grid;
    // The resolution counts cells along x only; y and z get as many cells of that size as fit.
    // With a width of 0 the divisions below are not finite and `truncated` turns the counts into
    // 0.
    grid.cellSize = (max.x - min.x) / resolution;
    layout.padCells = truncated(settings.extraPaddingInCells * resolution);
    const float pad = grid.cellSize * static_cast<float>(layout.padCells);
    grid.origin = min - glm::vec3(pad);
    grid.numCellsX = truncated((max.x + pad - grid.origin.x) / grid.cellSize);
    grid.numCellsY = truncated((max.y + pad - grid.origin.y) / grid.cellSize);
    grid.numCellsZ = truncated((max.z + pad - grid.origin.z) / grid.cellSize);
    const float total = settings.gridAllocationMultiplier * static_cast<float>(grid.numCellsX) *
                        static_cast<float>(grid.numCellsY) * static_cast<float>(grid.numCellsZ);
    // A total that is NaN, infinite or not positive becomes 0; `createSDF` then falls back on the
    // grid's own cell count.
    layout.totalCells = std::isfinite(total) && total > 0.0f ? static_cast<std::size_t>(total) : 0;
    return layout;
}

void SDFColliderCommon::createSDF(const engine::Transform& transform,
                                  engine::ComputeShader* additionalCompute, int additionalKernel) {
    // Cleared first, so that after any early return below the next `updateSDF` tries to build
    // again.
    built_.valid = false;
    if (!computeShader || !renderer || !meshBaker || !settings) {
        return;
    }
    const engine::ComputeBuffer indices = meshBaker->getIndexBuffer();
    const engine::ComputeBuffer vertices = meshBaker->bakedMesh;
    if (!indices.isValid() || !vertices.isValid()) {
        warnOnce("Plumo: The distance field needs a baked mesh with triangles; none is built.");
        return;
    }
    const GridLayout layout = computeGrid(renderer->bounds(), *settings);
    const SignedDistanceGrid& grid = layout.grid;
    const std::size_t gridCells = grid.cellCount();
    if (gridCells == 0 || gridCells > MAX_CELLS) {
        warnOnce(fmt::format(
            "Plumo: A distance field of {} x {} x {} cells cannot be built (resolution {}, bounds "
            "width {}).",
            grid.numCellsX, grid.numCellsY, grid.numCellsZ, settings->sdfColliderResolution,
            renderer->bounds().size().x));
        return;
    }
    // The multiplier adds room for later, larger grids: a buffer of 184320 cells is kept for a
    // grid of 150000. A multiplier below 1 cannot make a new buffer smaller than the grid.
    const std::size_t cells = std::max(layout.totalCells, gridCells);
    if (!sdf.isValid()) {
        sdf = engine::ComputeBuffer(cells, sizeof(float));
    } else if (sdf.count() < gridCells) {
        engine::Log::info(
            fmt::format("Plumo: The distance field grid needs {} cells, more than the {} of its "
                        "buffer; the buffer grows to {} cells.",
                        gridCells, sdf.count(), cells));
        sdf.release();
        sdf = engine::ComputeBuffer(cells, sizeof(float));
    }
    // Both estimates follow the size of the field's buffer, not of the grid, so they are replaced
    // only when that size changes.
    for (engine::ComputeBuffer* estimate : {&distanceEstimate, &previousDistanceEstimate}) {
        if (!estimate->isValid() || estimate->count() != sdf.count()) {
            estimate->release();
            *estimate = engine::ComputeBuffer(sdf.count(), sizeof(float));
        }
    }

    const int triangles = static_cast<int>(indices.count() / 3);
    const int cellGroups = CSThread::toCsGroupsLarge(static_cast<int>(cells));
    computeShader->setInt(SDFColliderProperty::NUM_TRIANGLES, triangles);
    // The grid values are set on the shader, not on one kernel, so the kernels dispatched after
    // this one use them too. Only buffers need binding for each kernel.
    sendValuesToCompute(*computeShader, initializeSignedDistanceFieldKernel, grid.origin, grid.cellSize,
                        grid.numCellsX, grid.numCellsY, grid.numCellsZ);
    computeShader->dispatch(initializeSignedDistanceFieldKernel, cellGroups, 1, 1);

    computeShader->setBuffer(constructSignedDistanceFieldKernel, SDFColliderProperty::TRIMESH_VERTEX_INDICES,
                             indices);
    // The grid was placed from the renderer's bounds, so the kernel needs the object's matrix to
    // bring the baked vertices into the same space.
    computeShader->setMatrix(SDFColliderProperty::ROOT_MATRIX, transform.localToWorldMatrix());
    computeShader->setBuffer(constructSignedDistanceFieldKernel,
                             SDFColliderProperty::COLL_MESH_VERTEX_POSITIONS, vertices);
    computeShader->setBuffer(constructSignedDistanceFieldKernel, SDFColliderProperty::SIGNED_DISTANCE_FIELD,
                             sdf);
    // Small groups: a mesh of a few thousand triangles still spreads over every core.
    computeShader->dispatch(constructSignedDistanceFieldKernel,
                            (triangles + ConstructSignedDistanceFieldKernel::GROUP_SIZE - 1) /
                                ConstructSignedDistanceFieldKernel::GROUP_SIZE,
                            1, 1);

    // One pass for each axis, each working on the result of the one before. The two estimate
    // buffers swap roles so that no pass reads the buffer it writes, and the third pass ends in
    // `distanceEstimate`.
    if (propagateSignedDistanceFieldKernel >= 0) {
        const int kernel = propagateSignedDistanceFieldKernel;
        computeShader->setBuffer(kernel, SDFColliderProperty::SIGNED_DISTANCE_FIELD, sdf);
        // x: field → estimate; y: estimate → previous; z: previous → estimate, which finalising reads.
        const engine::ComputeBuffer* written[] = {&distanceEstimate, &previousDistanceEstimate,
                                                  &distanceEstimate};
        for (int axis = 0; axis < 3; ++axis) {
            computeShader->setInt(SDFColliderProperty::PROPAGATION_AXIS, axis);
            computeShader->setBuffer(kernel, SDFColliderProperty::DISTANCE_ESTIMATE, *written[axis]);
            computeShader->setBuffer(kernel, SDFColliderProperty::PREVIOUS_DISTANCE_ESTIMATE,
                                     axis == 1 ? distanceEstimate : previousDistanceEstimate);
            // A row is a line of cells along the current axis. A grid of 48 × 80 × 32 has 122880 /
            // 48 = 2560 rows for x, 1536 for y and 3840 for z. The group count is rounded up so
            // that a last, partly filled group still runs.
            const auto rows = static_cast<int>(gridCells / static_cast<std::size_t>(grid.cells(axis)));
            computeShader->dispatch(kernel,
                                    (rows + PropagateSignedDistanceFieldKernel::GROUP_SIZE - 1) /
                                        PropagateSignedDistanceFieldKernel::GROUP_SIZE,
                                    1, 1);
        }
        computeShader->setBuffer(finalizeSignedDistanceFieldKernel, SDFColliderProperty::DISTANCE_ESTIMATE,
                                 distanceEstimate);
    }

    computeShader->setBuffer(finalizeSignedDistanceFieldKernel, SDFColliderProperty::SIGNED_DISTANCE_FIELD,
                             sdf);
    computeShader->dispatch(finalizeSignedDistanceFieldKernel, cellGroups, 1, 1);

    // The snapshot becomes valid only here, after the last dispatch. It keeps the grid and the
    // object's matrix as they were at the build, because the field stays in that space while the
    // object moves on.
    built_ = {true,
              meshBaker->deformationVersion(),
              transform.localToWorldMatrix(),
              transform.lossyScale(),
              settings->sdfColliderResolution,
              settings->extraPaddingInCells,
              settings->gridAllocationMultiplier,
              grid,
              meshBaker->bakedSkinnedPose(),
              bakedSourcePositions()};
    // The object stands where the field was just built, so world space and the field's space are
    // the same.
    computeShader->setMatrix(SDFColliderProperty::FIELD_FROM_WORLD, glm::mat4(1.0f));
    if (additionalCompute != nullptr) {
        handOver(*additionalCompute, additionalKernel, glm::mat4(1.0f));
    }
}

// Keeps the field while it still fits, otherwise builds it anew. The result is true whenever
// `createSDF` was called, even if that returned early without a field.
bool SDFColliderCommon::updateSDF(const engine::Transform& transform,
                                  engine::ComputeShader* additionalCompute, int additionalKernel) {
    // The tolerance is relative for each component, with a floor: 0.001 at a scale of 100, but
    // 0.00001 at 1 and below. Rounding in the scale of a turning object thus need not cause a
    // rebuild.
    const auto near = [](const glm::vec3& a, const glm::vec3& b) {
        return glm::all(glm::lessThanEqual(glm::abs(a - b), 1e-5f * glm::max(glm::abs(a), glm::vec3(1.0f))));
    };
    // The order counts: the null tests guard the reads after them, and the vertex comparison, by
    // far the dearest test, runs only when all others pass and the baker reports a new deformation
    // version. The scale must match because the matrix below is meant to carry movement and
    // rotation, not a change of size.
    const bool fits =
        built_.valid && sdf.isValid() && meshBaker && settings && computeShader &&
        settings->sdfColliderResolution == built_.resolution &&
        settings->extraPaddingInCells == built_.padding &&
        settings->gridAllocationMultiplier == built_.allocation &&
        near(transform.lossyScale(), built_.scale) &&
        (meshBaker->deformationVersion() == built_.deformationVersion || !deformedBeyondTolerance(transform));
    if (!fits) {
        createSDF(transform, additionalCompute, additionalKernel);
        return true;
    }
    // Goes from world to object space now, then to world space as it was at the build. If the
    // object was built at x = 10 and is now at 13, a node at x = 14 is at 1 in object space and
    // looks up the field at 11.
    const glm::mat4 fieldFromWorld = built_.localToWorld * transform.worldToLocalMatrix();
    computeShader->setMatrix(SDFColliderProperty::FIELD_FROM_WORLD, fieldFromWorld);
    if (additionalCompute != nullptr) {
        handOver(*additionalCompute, additionalKernel, fieldFromWorld);
    }
    return false;
}

// Returns the vertex positions that a later bake is compared with: the mesh's own, or the skinned
// output brought into object space. An empty result means they could not be read, which
// `deformedBeyondTolerance` answers with a rebuild.
std::vector<glm::vec3> SDFColliderCommon::bakedSourcePositions() const {
    const std::shared_ptr<engine::Mesh>& mesh = meshBaker->sourceMesh;
    if (!mesh) {
        return {};
    }
    const engine::SkinnedMeshRenderer* skinned = meshBaker->skinnedMeshRenderer.get();
    if (!meshBaker->bakedSkinnedPose() || skinned == nullptr) {
        return mesh->vertices();
    }
    // The skinned output has the mesh's vertex layout, position first; the bake places it by the root bone.
    const engine::ComputeBuffer output = skinned->getVertexBuffer();
    // The buffer is read as floats, so the stride is needed in words: 40 bytes are 10 words, and
    // vertex i starts at word 10 · i.
    const std::size_t strideWords = static_cast<std::size_t>(mesh->getVertexBufferStride(0)) / sizeof(float);
    const std::span<const float> words = output.isValid() ? output.view<float>() : std::span<const float>();
    // A vertex needs three words for its position and the buffer at least one whole vertex. This
    // also keeps the division below from dividing by 0.
    if (strideWords < 3 || words.size() < strideWords) {
        return {};
    }
    glm::mat4 toObject(1.0f);
    if (const engine::Transform* rootBone = skinned->rootBone.get()) {
        toObject = meshBaker->getSourceMatrix() *
                   MeshBaker::createTransAndRotationMatrix(rootBone->localToWorldMatrix(), glm::vec3(1.0f));
    }
    std::vector<glm::vec3> positions(words.size() / strideWords);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const float* p = &words[i * strideWords];
        positions[i] = glm::vec3(toObject * glm::vec4(p[0], p[1], p[2], 1.0f));
    }
    return positions;
}

// Tells whether any vertex has moved too far since the build. The comparison is with the build,
// not the last frame, so slow drift adds up until it triggers a rebuild.
bool SDFColliderCommon::deformedBeyondTolerance(const engine::Transform& transform) const {
    // Skinned and unskinned positions come from different sources, so a switch between them counts
    // as a deformation.
    if (meshBaker->bakedSkinnedPose() != built_.skinnedPose) {
        return true;
    }
    const std::vector<glm::vec3> positions = bakedSourcePositions();
    if (positions.empty() || positions.size() != built_.positions.size()) {
        return true;
    }
    // The object's scale (the same as at the build) carries object-space displacements into the grid's.
    const glm::vec3 scale = glm::abs(transform.lossyScale());
    // The largest scale gives the strictest limit. With a tolerance of 0.5 cells, cells of 0.0625
    // and a scale of 2, a vertex may move 0.5 · 0.0625 / 2 = 0.015625 in object space. The 1e-30
    // prevents a division by 0 when the scale is 0.
    const float tolerance =
        rebuildToleranceCells * built_.grid.cellSize / std::max({scale.x, scale.y, scale.z, 1e-30f});
    const float tolerance2 = tolerance * tolerance;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const glm::vec3 d = positions[i] - built_.positions[i];
        // Written as a negated `<=` so that a NaN position also counts as deformed; a plain `>`
        // would be false for it.
        if (!(glm::dot(d, d) <= tolerance2)) {
            return true;
        }
    }
    return false;
}

// Gives a kernel of another shader the field, its grid and the matrix to look it up with. It reads
// `built_` and `settings` untested, so callers make sure of a finished build first.
void SDFColliderCommon::handOver(engine::ComputeShader& compute, int kernel,
                                 const glm::mat4& fieldFromWorld) const {
    const SignedDistanceGrid& grid = built_.grid;
    compute.setFloat(SDFColliderProperty::COLLISION_MARGIN, settings->colliderSkinWidth);
    sendValuesToCompute(compute, kernel, grid.origin, grid.cellSize, grid.numCellsX, grid.numCellsY,
                        grid.numCellsZ);
    compute.setMatrix(SDFColliderProperty::FIELD_FROM_WORLD, fieldFromWorld);
}

void SDFColliderCommon::sendValuesToCompute(engine::ComputeShader& compute, int kernel,
                                            const glm::vec3& origin, float cellSize, int numCellsX,
                                            int numCellsY, int numCellsZ) const {
    compute.setVector(SDFColliderProperty::ORIGIN, glm::vec4(origin, 0.0f));
    compute.setFloat(SDFColliderProperty::CELL_SIZE, cellSize);
    compute.setInt(SDFColliderProperty::NUM_CELLS_X, numCellsX);
    compute.setInt(SDFColliderProperty::NUM_CELLS_Y, numCellsY);
    compute.setInt(SDFColliderProperty::NUM_CELLS_Z, numCellsZ);
    // The same buffer goes under both names, so a kernel may declare it writable or read-only.
    compute.setBuffer(kernel, SDFColliderProperty::SIGNED_DISTANCE_FIELD, sdf);
    compute.setBuffer(kernel, SDFColliderProperty::SIGNED_DISTANCE_FIELD_READ_ONLY, sdf);
}

// Sets only what belongs to the nodes and the collision; the grid and `FIELD_FROM_WORLD` are those
// last set by `createSDF` and `updateSDF`.
void SDFColliderCommon::collideWith(const engine::ComputeBuffer& verletNodes,
                                    const engine::ComputeBuffer& furMeshBuffer, int vertexBufferStride) {
    if (!verletNodes.isValid() || !engine::Application::isPlaying() || !sdf.isValid() || !computeShader ||
        !settings) {
        return;
    }
    const int nodes = static_cast<int>(verletNodes.count());
    const int kernel = collideWithVerletNodesKernel;
    computeShader->setInt(SDFColliderProperty::NODES_COUNT, nodes);
    computeShader->setBuffer(kernel, SDFColliderProperty::SIGNED_DISTANCE_FIELD, sdf);
    computeShader->setBuffer(kernel, SDFColliderProperty::SIGNED_DISTANCE_FIELD_READ_ONLY, sdf);
    computeShader->setBuffer(kernel, VerletProperty::VERLET_NODES, verletNodes);
    // Margin and keyword are read from the settings at every dispatch, so changing them takes
    // effect without a rebuild.
    computeShader->setFloat(SDFColliderProperty::COLLISION_MARGIN, settings->colliderSkinWidth);
    computeShader->setInt(ShaderID::FUR_MESH_BUFFER_STRIDE, vertexBufferStride);
    computeShader->setKeyword(VerletProperty::USE_FORWARD_COLLISION, settings->useForwardCollision);
    computeShader->setBuffer(kernel, ShaderID::FUR_MESH_BUFFER, furMeshBuffer);
    computeShader->dispatch(kernel, CSThread::toCsGroupsLarge(nodes), 1, 1);
}

// Releases the three buffers but keeps the shader, the settings and the baker, which `SDFCollider`
// disposes itself.
void SDFColliderCommon::dispose() {
    built_ = {};
    sdf.release();
    sdf = {};
    distanceEstimate.release();
    distanceEstimate = {};
    previousDistanceEstimate.release();
    previousDistanceEstimate = {};
}

// A failed build is tried again at the next update, so without the flag the log would fill up. One
// flag serves all texts: after the first warning, a different one is silent too.
void SDFColliderCommon::warnOnce(const std::string& text) {
    if (!warned_) {
        warned_ = true;
        engine::Log::warning(text);
    }
}

} // namespace PlumoGroomingTool
