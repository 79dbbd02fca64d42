/*
 * Measures a mesh's triangles, then works back from a wanted strand count, length and card width
 * to the values a groom layer stores. The count model and its inverse share the per-triangle list
 * and total area gathered at the start, so a spacing or width query needs those measures filled
 * first. Results stay in mesh units until the last step, which undoes the stretches that placement
 * and painting apply later.
 */
#include "PlumoGroomingTool/authoring/PlacementDefaults.h"

#include "PlumoGroomingTool/Shader/GroomBrush.h"
#include "PlumoGroomingTool/authoring/GroomLayer.h"
#include "PlumoGroomingTool/authoring/StrandGroom.h"
#include "PlumoGroomingTool/runtime/FurMeshCreator.h"
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

namespace PlumoGroomingTool {
namespace {

/// Strands per (area ÷ spacing²) that the scatter reaches: a random packing of roots at least one spacing
/// apart, measured on the shipped pets and on models of other sizes.
constexpr float kPackingDensity = 0.7f;
/// Spacings above this are stretched by the placement: (d − 0.005) × 4 + 0.005.
constexpr float kSpacingStretchStart = 0.005f;
/// Widths above this are stretched by the paint kernel: (w − 0.1) × 15 + 0.1.
constexpr float kWidthStretchStart = 0.1f;

} // namespace

PlacementDefaults PlacementDefaults::of(const engine::Mesh& mesh) {
    PlacementDefaults measures;
    const auto& vertices = mesh.vertices();
    const std::vector<int> indices = mesh.triangles();
    double area = 0.0;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        // Triangles with a bad index are left out of both the total and the list, so the two stay
        // consistent.
        const auto inside = [&](int i) { return i >= 0 && static_cast<std::size_t>(i) < vertices.size(); };
        if (!inside(indices[t]) || !inside(indices[t + 1]) || !inside(indices[t + 2])) {
            continue;
        }
        const glm::vec3 a = vertices[static_cast<std::size_t>(indices[t])];
        const glm::vec3 b = vertices[static_cast<std::size_t>(indices[t + 1])];
        const glm::vec3 c = vertices[static_cast<std::size_t>(indices[t + 2])];
        const float triangleArea = 0.5f * glm::length(glm::cross(b - a, c - a));
        const float longest = std::max({glm::distance(a, b), glm::distance(b, c), glm::distance(c, a)});
        // One NaN or infinite vertex would otherwise spoil the whole sum. Triangles without area
        // hold no strands.
        if (std::isfinite(triangleArea) && std::isfinite(longest) && triangleArea > 0.0f) {
            // Summed in double so that many tiny triangles are not rounded away against a large
            // running total.
            area += static_cast<double>(triangleArea);
            measures.triangles.emplace_back(longest, triangleArea);
        }
    }
    measures.area = static_cast<float>(area);
    const glm::vec3 size = mesh.bounds().size();
    measures.largestSide = std::max({size.x, size.y, size.z});
    return measures;
}

float PlacementDefaults::spacingFor(float strands) const {
    // Written as a negation so that a NaN area also ends here.
    if (!(area > 0.0f)) {
        return 0.0f;
    }
    // strandsAt falls as the spacing grows: halve the bracket [low, high] around the wanted count.
    float high = std::sqrt(kPackingDensity * area / std::max(strands, 1.0f));
    // The upper bound is the spacing at which packing alone gives the wanted count; the tries
    // limit can only lower that. If even this lower bound gives too few strands, the search
    // settles next to it.
    float low = high * 1e-3f;
    for (int step = 0; step < 40; ++step) {
        // The geometric mean halves the bracket by ratio: the first middle is about 0.032 × high.
        const float middle = std::sqrt(low * high);
        (strandsAt(middle) > strands ? low : high) = middle;
    }
    return high;
}

float PlacementDefaults::strandsAt(float spacing) const {
    double strands = 0.0;
    for (const glm::vec2& triangle : triangles) {
        // Follows PointsOnMeshJob::getNumberOfSamples: a longest edge of 0.1 at spacing 0.01 gives
        // 5 tries. With an area of 0.004 packing would allow 28, so the triangle counts as 5.
        const float tries = std::max(std::trunc(triangle.x * 0.5f / spacing), 2.0f);
        strands += static_cast<double>(std::min(tries, kPackingDensity * triangle.y / (spacing * spacing)));
    }
    return static_cast<float>(strands);
}

float PlacementDefaults::widthFor(float spacing) const {
    // Where packing is the limit everywhere, the root equals the spacing and the width is twice
    // that. Where tries are the limit, strands are sparser and cards grow wider to cover the gaps.
    return WIDTH_PER_SPACING * std::sqrt(kPackingDensity * area / std::max(strandsAt(spacing), 1.0f));
}

// Inverse of the placement's stretch: 0.025 becomes 0.02 / 4 + 0.005 = 0.01, which the placement
// stretches back to 0.025.
float PlacementDefaults::authoredSpacing(float spacing) {
    return spacing > kSpacingStretchStart ? (spacing - kSpacingStretchStart) / 4.0f + kSpacingStretchStart
                                          : spacing;
}

float PlacementDefaults::maxHeightFor(float length) {
    return length / (FurMeshCreator::CARD_MESH_HEIGHT * StrandGroom::zero().scale.y);
}

float PlacementDefaults::maxWidthFor(float width) {
    // Card width = CARD_MESH_WIDTH × stretched maxWidth × 2 × groom width × WIDTH_TO_CARD.
    const float stretched = width / (FurMeshCreator::CARD_MESH_WIDTH * 2.0f * StrandGroom::zero().scale.x *
                                     GroomBrush::WIDTH_TO_CARD);
    // Inverse of the paint kernel's stretch: 1.6 becomes 1.5 / 15 + 0.1 = 0.2.
    return stretched > kWidthStretchStart ? (stretched - kWidthStretchStart) / 15.0f + kWidthStretchStart
                                          : stretched;
}

// Both minimums go to 0 because the height and width conversions contain no term for a minimum.
void PlacementDefaults::apply(GroomLayer& layer, float spacing, float length, float width) {
    layer.distanceBetweenStrands = authoredSpacing(spacing);
    layer.minHeight = 0.0f;
    layer.maxHeight = maxHeightFor(length);
    layer.minWidth = 0.0f;
    layer.maxWidth = maxWidthFor(width);
}

} // namespace PlumoGroomingTool
