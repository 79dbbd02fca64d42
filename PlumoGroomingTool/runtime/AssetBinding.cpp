/*
 * Checks a fur or hair asset against a mesh and describes the first mismatch found, or returns an
 * empty string. Both checks collect the mesh's triangles into a set of keys and look up the vertex
 * indices that the strands or points carry. The fur check also walks each layer's clump levels in
 * order, testing clump indices against the size of the level before, and the strands' indices
 * against the last level.
 */
#include "PlumoGroomingTool/runtime/AssetBinding.h"

#include "PlumoGroomingTool/hair/HairContainer.h"
#include "PlumoGroomingTool/runtime/ClumpModifierLayer.h"
#include "PlumoGroomingTool/runtime/FurContainer.h"
#include "engine/render/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fmt/format.h>
#include <unordered_set>

namespace PlumoGroomingTool {
namespace {

using Corners = std::array<std::uint32_t, 3>;

/// The corners in ascending order packed into one key: a triangle's key whatever its winding.
std::uint64_t keyOf(Corners corners) {
    // Sorting gives (9, 2, 5) and (2, 5, 9) the same key, (2 × 2097152 + 5) × 2097152 + 9. Indices
    // below 2097152 cannot spill into each other's part of the key.
    std::sort(corners.begin(), corners.end());
    return (static_cast<std::uint64_t>(corners[0]) * 2097152u + corners[1]) * 2097152u + corners[2];
}

/// The triangles of a mesh, to look strand roots up in.
class TriangleSet {
public:
    explicit TriangleSet(const engine::Mesh& mesh) : vertexCount_(mesh.vertices().size()) {
        const std::vector<int> indices = mesh.triangles();
        keys_.reserve(indices.size() / 3);
        for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
            keys_.insert(
                keyOf({static_cast<std::uint32_t>(indices[t]), static_cast<std::uint32_t>(indices[t + 1]),
                       static_cast<std::uint32_t>(indices[t + 2])}));
        }
    }

    /// Why the three vertex indices (stored as floats) name no triangle of the mesh, or "".
    std::string fault(const glm::vec3& triangle) const {
        Corners corners{};
        for (int i = 0; i < 3; ++i) {
            const float index = triangle[i];
            // The condition is negated as a whole so that NaN fails too. It must come before the
            // cast, since converting a float outside the integer's range is undefined.
            if (!(index >= 0.0f && index < static_cast<float>(vertexCount_) && index == std::floor(index))) {
                return fmt::format("its root names the vertex {} and the model has {} vertices", index,
                                   vertexCount_);
            }
            corners[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(index);
        }
        if (!keys_.contains(keyOf(corners))) {
            return fmt::format("its root triangle ({}, {}, {}) is not a triangle of the model", corners[0],
                               corners[1], corners[2]);
        }
        return {};
    }

private:
    std::size_t vertexCount_;
    std::unordered_set<std::uint64_t> keys_;
};

// Appended to triangle faults only; a clump index out of range concerns the asset alone, not the
// mesh.
constexpr const char* kOtherModel = "; it was made for another model";
/// The coarsest clump level's guides follow no other level.
constexpr std::size_t kFollowsNoLevel = static_cast<std::size_t>(-1);

} // namespace

std::string AssetBinding::furFault(const FurContainer& fur, const engine::Mesh& mesh) {
    const TriangleSet triangles(mesh);
    for (std::size_t l = 0; l < fur.layerStrandsList.size(); ++l) {
        const HairStrandLayer& layer = *fur.layerStrandsList[l];
        const auto& levels = layer.clumpsModifiers;
        // `guides`: the size of the level the strands follow; `kFollowsNoLevel` when they follow none.
        const auto check = [&](const std::vector<HairStrand>& strands, const std::string& what,
                               std::size_t guides) -> std::string {
            for (std::size_t s = 0; s < strands.size(); ++s) {
                if (const std::string fault = triangles.fault(strands[s].triangles); !fault.empty()) {
                    return fmt::format("{} {} of layer {}: {}{}", what, s, l, fault, kOtherModel);
                }
                const std::int32_t clump = strands[s].clumpIndices;
                // A negative clump index passes unchecked. Its sign is tested before the cast,
                // which would turn it into a huge size.
                if (guides != kFollowsNoLevel && clump >= 0 && static_cast<std::size_t>(clump) >= guides) {
                    return fmt::format("{} {} of layer {} follows the clump guide {} and there are {}", what,
                                       s, l, clump, guides);
                }
            }
            return {};
        };
        for (std::size_t c = 0; c < levels.size(); ++c) {
            // With levels of 10 and 40 guides, the guides of level 1 may use clump indices up to 9
            // and the strands up to 39; those of level 0 are not tested.
            const std::size_t parents = c > 0 ? levels[c - 1]->clumps.size() : kFollowsNoLevel;
            if (auto fault =
                    check(*levels[c]->clumps.get(), fmt::format("clump guide (level {})", c), parents);
                !fault.empty()) {
                return fault;
            }
        }
        // Without levels the limit is 0, not kFollowsNoLevel, so a strand with a clump index of 0
        // or more is reported.
        const std::size_t guides = levels.empty() ? 0 : levels.back()->clumps.size();
        if (auto fault = check(*layer.layerHairStrands.get(), "strand", guides); !fault.empty()) {
            return fault;
        }
    }
    return {};
}

std::string AssetBinding::hairFault(const HairContainer& hair, const engine::Mesh& mesh) {
    // Points of an unskinned asset hold object-space positions and no source triangle, so any mesh
    // fits them.
    if (!hair.isSkinned) {
        return {};
    }
    const TriangleSet triangles(mesh);
    for (std::size_t p = 0; p < hair.hairStrandPoints.size(); ++p) {
        // Each point stores its own triangle, so the points are checked singly, not once per
        // strand.
        if (const std::string fault = triangles.fault(hair.hairStrandPoints[p].triangleIndices);
            !fault.empty()) {
            return fmt::format("point {} of the hair: {}{}", p, fault, kOtherModel);
        }
    }
    return {};
}

} // namespace PlumoGroomingTool
