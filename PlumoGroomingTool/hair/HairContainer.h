#pragma once

#include "PlumoGroomingTool/hair/HairStrandPoint.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/gpu/ComputeBuffer.h"
#include "engine/storage/Result.h"

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <span>
#include <vector>

namespace engine {
class GameObject;
}

namespace PlumoGroomingTool {

class MeshBaker;

/// The curve-hair asset: strands of a fixed number of points, either bound to the triangles of a skinned
/// source mesh (`isSkinned`) or fixed positions in the object's space. Shared by reference between the
/// renderers that draw it; a renderer rebuilds its resources when `id` changes.
class HairContainer {
public:
    /// Fewest points a strand may have: a strand of one point has no direction and no strip.
    static constexpr int MIN_POINTS_PER_STRAND = 2;
    /// Most points a strand may have (the strand kernel keeps a strand's rest shape in its own memory).
    static constexpr int MAX_POINTS_PER_STRAND = 256;

    /// Gets a fresh random `id`.
    HairContainer();

    /// All points, strand after strand, `pointsPerStrand` per strand.
    std::vector<HairStrandPoint> hairStrandPoints;
    /// Points per strand.
    int pointsPerStrand = 0;
    /// Identity; renderers rebuild when it changes.
    std::int32_t id = 0;
    /// x of the target object's world scale when the curves were bound to it.
    float objectScaleAtSkinning = 0.0f;
    /// Strip width along the strand (0 root, 1 tip).
    engine::AnimationCurve shapeCurve;
    /// Base strip width in world units.
    float strandsWidth = 0.0005f;
    /// True: the points are bound to the skinned source mesh; false: they are object-space positions.
    bool isSkinned = true;
    /// A colour per point (red, green, blue, 0 to 1), in the order of `hairStrandPoints`, or none: the
    /// strips then take the material's colour.
    std::vector<glm::vec3> pointColors;

    /// Fills `strandShapeBuffer` (made, 4-byte stride, when it is not a buffer of `pointsPerStrand` floats)
    /// with entry i = `shapeCurve` at i / (`pointsPerStrand` − 1) and returns it. A strand of one point
    /// samples the curve at 0. No buffer for an asset without points per strand.
    engine::ComputeBuffer createShapeBuffer(engine::ComputeBuffer strandShapeBuffer) const;
    /// A new random `id`.
    void regenerateID();
    /// Number of strands: points / `pointsPerStrand` (0 without points per strand).
    int strandsCount() const;

    /// A skinned asset from world-space curve points (`strandPointsCount` per strand) bound to the nearest
    /// triangles of `target`'s source mesh by kernel 0 of "AlembicSkinning" (the library's compute shaders
    /// are registered first when the application has not). None, with an error, when the curves are not whole
    /// strands of a valid length, hold non-finite points, or the target has no mesh.
    static std::shared_ptr<HairContainer> createFromAlembicAndSkin(std::span<const glm::vec3> curvePoints,
                                                                   int strandPointsCount,
                                                                   engine::GameObject& target);
    /// An unskinned asset: point i at object-space `positions[i]`, with `uvs[i]` when there is one and (0, 0)
    /// otherwise. None, with an error, on the same faults as `createFromAlembicAndSkin`.
    static std::shared_ptr<HairContainer>
    createFromAlembicWithoutSkinning(std::span<const glm::vec3> positions, int strandPointsCount,
                                     std::span<const glm::vec2> uvs);
    /// A baker over `target` with a private copy of "MeshBaker"; for a skinned target that has not been
    /// skinned yet, a baker over a CPU-baked copy of its current pose (records of 40 bytes).
    static std::shared_ptr<MeshBaker> createMeshBaker(engine::GameObject& target);
    /// (totalThreads + groupSize − 1) / groupSize.
    static int numGroups(int totalThreads, int groupSize);

    /// Writes the asset to `file` atomically (`HairAssetFormat`).
    engine::Status saveToFile(const std::filesystem::path& file) const;
    /// Replaces this asset's fields by the asset in `file`; nothing changes when it cannot be read.
    engine::Status loadFromFile(const std::filesystem::path& file);
};

} // namespace PlumoGroomingTool
