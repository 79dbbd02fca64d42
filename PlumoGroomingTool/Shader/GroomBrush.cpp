/*
 * Turns brush strokes into changed groom records, and groom records into drawable strand records.
 * For one dispatch, `fromBindings` gathers the brush values, `rootOf` finds where a strand sits on
 * the mesh, and `weightAt` turns that root into a strength between 0 and the opacity. `apply` or
 * `smooth` then blends the groom toward a target by that strength, and `derive` rebuilds the
 * strand matrices from the result. Functions take their records by reference or value and return
 * changed copies, so storing the result is up to the caller. The stored direction format is shared
 * by `encode` and `decode`, which must stay exact inverses for unit directions.
 */
#include "PlumoGroomingTool/Shader/GroomBrush.h"

#include "PlumoGroomingTool/Shader/FurCreatorProperty.h"
#include "PlumoGroomingTool/authoring/PaintType.h"
#include "PlumoGroomingTool/runtime/Extensions.h"
#include "engine/gpu/KernelBindings.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace PlumoGroomingTool {
namespace {

using P = FurCreatorProperty;
// `encode`, `decode` and the reset brush share this centre. A unit direction therefore stores
// components from −0.01 to 0.99, so slightly negative values are legitimate.
constexpr float kNeutral = 0.49f;
// Compared with squared lengths, so it corresponds to a length of about 1e-6.
constexpr float kEpsilon = 1e-12f;

glm::vec3 normalizeOr(const glm::vec3& v, const glm::vec3& fallback) {
    const float lengthSquared = glm::dot(v, v);
    return lengthSquared > kEpsilon ? v / std::sqrt(lengthSquared) : fallback;
}

/// A unit vector perpendicular to the unit vector `n`, as close to `t` as possible.
glm::vec3 perpendicular(const glm::vec3& n, const glm::vec3& t) {
    // Removing the part of `t` along `n` leaves the nearest perpendicular. This is only correct
    // while `n` has unit length.
    const glm::vec3 projected = t - n * glm::dot(n, t);
    if (glm::dot(projected, projected) > kEpsilon) {
        return glm::normalize(projected);
    }
    // Reached when `t` is zero or parallel to `n`. The X axis is used unless `n` nearly coincides
    // with it; then Z is far enough from `n` to keep the cross product from vanishing.
    const glm::vec3 axis = std::abs(n.x) < 0.9f ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 1.0f);
    return glm::normalize(glm::cross(axis, n));
}

/// The stored form of a unit surface direction.
glm::vec2 encode(const glm::vec2& direction) {
    return glm::vec2(kNeutral) + direction * 0.5f;
}

/// The surface direction a stored pair stands for (length up to 1).
glm::vec2 decode(const glm::vec2& stored) {
    // Undoes `encode`: (0.99, 0.49) gives (1, 0), and (0.74, 0.49) gives (0.5, 0). Lengths below 1
    // are kept because `derive` reads the length of the bend pair as its strength.
    const glm::vec2 d = (stored - glm::vec2(kNeutral)) * 2.0f;
    const float length = glm::length(d);
    return length > 1.0f ? d / length : d;
}

/// `value` moved toward `target` by `weight` (0 … 1).
template <class T>
T toward(const T& value, const T& target, float weight) {
    // Clamping the weight prevents overshooting the target. The target itself is not clamped, so
    // callers limit it where a range matters.
    return value + (target - value) * std::clamp(weight, 0.0f, 1.0f);
}

// Element 1 of the sums is the shared divisor. Both values become floats before dividing, so the
// fraction survives.
float average(std::span<const int> sums, int element) {
    return static_cast<float>(sums[static_cast<std::size_t>(element)]) /
           static_cast<float>(std::max(sums[1], 1));
}

} // namespace

GroomBrush GroomBrush::fromBindings(const engine::KernelBindings& b) {
    GroomBrush brush;
    brush.brushMenuType = b.getInt(P::BRUSH_MENU_TYPE);
    brush.hitPoint = glm::vec3(b.getVector(P::MOUSE_HIT_POINT));
    brush.hitNormal = glm::vec3(b.getVector(P::MOUSE_HIT_NORMAL));
    brush.previousHitPoint = glm::vec3(b.getVector(P::PREVIOUS_MOUSE_HIT_POINT));
    brush.clickStartHitPoint = glm::vec3(b.getVector(P::CLICK_START_HIT_POINT));
    brush.localToWorld = b.getMatrix(P::LOCAL_TO_WORLD_MATRIX);
    brush.worldToLocal = b.getMatrix(P::WORLD_TO_LOCAL_MATRIX);
    brush.localToWorldRotation = glm::mat3(b.getMatrix(P::LOCAL_TO_WORLD_ROTATION_MATRIX));
    brush.brushSize = b.getFloat(P::BRUSH_SIZE);
    // Falloff and opacity are limited here because `weightAt` relies on it: a falloff above 1
    // would make its inner radius negative.
    brush.brushFalloff = std::clamp(b.getFloat(P::BRUSH_FALLOFF), 0.0f, 1.0f);
    brush.brushOpacity = std::clamp(b.getFloat(P::BRUSH_OPACITY), 0.0f, 1.0f);
    brush.ignoreNormal = b.getBool(P::IGNORE_NORMAL);
    brush.isClumpTwistSelected = b.getBool(P::IS_CLUMP_TWIST_SELECTED);
    brush.twistSpread = b.getFloat(P::TWIST_SPREAD);
    brush.twistAmount = b.getFloat(P::TWIST_AMOUNT);
    brush.overrideColor = b.getVector(P::OVERRIDE_COLOR);
    brush.overrideIntensity = b.getFloat(P::OVERRIDE_INTENSITY);
    brush.brushIntensity = b.getFloat(P::BRUSH_INTENSITY);
    brush.maskErase = b.getFloat(P::MASK_ERASE);
    brush.resetValues = b.getVector(P::RESET_VALUES);
    brush.minScaleHeight = b.getFloat(P::MIN_SCALE_HEIGHT);
    brush.maxScaleHeight = b.getFloat(P::MAX_SCALE_HEIGHT);
    brush.minScaleWidth = b.getFloat(P::MIN_SCALE_WIDTH);
    brush.maxScaleWidth = b.getFloat(P::MAX_SCALE_WIDTH);
    brush.randomRotationMultiplier = b.getFloat(P::RANDOM_ROTATION_MULTIPLIER);
    brush.randomHeightMultiplier = b.getFloat(P::RANDOM_HEIGHT_MULTIPLIER);
    brush.isLayerHidden = b.getBool(P::IS_LAYER_HIDDEN);
    return brush;
}

GroomBrush::Root GroomBrush::rootOf(const HairStrandStruct& strand,
                                    std::span<const MeshProperties> sourceMesh) {
    // `valid` stays false until all three corners are read. After an early return the position may
    // hold a partial sum, so callers must test `valid` first.
    Root root;
    glm::vec3 normal(0.0f);
    glm::vec3 tangent(0.0f);
    for (int corner = 0; corner < 3; ++corner) {
        // Vertex indices are stored as floats, hence the rounding. The negated range test also
        // rejects NaN, and an empty mesh rejects every index.
        const float index = std::round(strand.triangles[corner]);
        if (!(index >= 0.0f && index < static_cast<float>(sourceMesh.size()))) {
            return root;
        }
        const MeshProperties& vertex = sourceMesh[static_cast<std::size_t>(index)];
        const float weight = strand.barycentricCoordinates[corner];
        root.position += vertex.sourceVertex * weight;
        normal += vertex.sourceNormal * weight;
        tangent += glm::vec3(vertex.sourceTangent) * weight;
    }
    root.valid = true;
    // The interpolated normal is made unit length before the tangent is computed, since
    // `perpendicular` needs a unit normal. Normals that cancel out fall back to +Y.
    root.normal = normalizeOr(normal, {0.0f, 1.0f, 0.0f});
    root.tangent = perpendicular(root.normal, tangent);
    return root;
}

float GroomBrush::weightAt(const Root& root) const {
    // Written as a negated comparison so that a NaN brush size also gives no weight.
    if (!root.valid || !(brushSize > 0.0f)) {
        return 0.0f;
    }
    // The root is moved to world space because the hit point and brush radius are world values;
    // object scale thus doesn't alter the painted radius.
    const glm::vec3 world = glm::vec3(localToWorld * glm::vec4(root.position, 1.0f));
    const float distance = glm::distance(world, hitPoint);
    if (!(distance < brushSize)) {
        return 0.0f;
    }
    // A zero hit normal disables the facing test instead of rejecting all roots. Surfaces exactly
    // edge-on to the hit normal are rejected too.
    if (!ignoreNormal && glm::dot(hitNormal, hitNormal) > kEpsilon &&
        glm::dot(localToWorldRotation * root.normal, hitNormal) <= 0.0f) {
        return 0.0f;
    }
    // Full strength holds up to `inner`, then fades linearly to the rim. With size 2, falloff 0.5
    // and distance 1.5, `inner` is 1 and the falloff 0.5; opacity 0.8 makes the weight 0.4. With
    // falloff 0, `inner` equals the radius, so the first branch is taken and the division by zero
    // is avoided.
    const float inner = brushSize * (1.0f - brushFalloff);
    const float falloff = distance <= inner ? 1.0f : 1.0f - (distance - inner) / (brushSize - inner);
    return brushOpacity * std::clamp(falloff, 0.0f, 1.0f);
}

glm::vec2 GroomBrush::surfaceDirection(const Root& root, const glm::vec3& world) const {
    // Only the 3×3 part is used because this is a direction, which translation must not affect.
    // The later normalisation discards its length, so mouse speed has no influence on combing.
    const glm::vec3 local = glm::mat3(worldToLocal) * world;
    const glm::vec3 bitangent = glm::cross(root.normal, root.tangent);
    const glm::vec2 d(glm::dot(local, root.tangent), glm::dot(local, bitangent));
    const float length = glm::length(d);
    return length > 1e-6f ? d / length : glm::vec2(0.0f);
}

StrandGroomStruct GroomBrush::apply(const StrandGroomStruct& groom, float weight, const Root& root) const {
    StrandGroomStruct g = groom;
    // Outside the brush nothing changes. This matters most for the add and delete brushes, which
    // ignore the size of the weight further down.
    if (!(weight > 0.0f)) {
        return g;
    }
    const float intensity = std::clamp(brushIntensity, 0.0f, 1.0f);
    const auto comb = [&](glm::vec2& stored, const glm::vec3& worldDirection) {
        const glm::vec2 direction = surfaceDirection(root, worldDirection);
        // A mouse that hasn't moved, or movement straight along the normal, has no surface
        // direction. Blending anyway would pull the stored pair toward neutral and wipe out
        // earlier combing.
        if (direction != glm::vec2(0.0f)) {
            // The blend runs on stored pairs, so opposite directions cancel: (0.99, 0.49) combed
            // toward (−1, 0) with weight 0.5 becomes (0.49, 0.49), which is no direction.
            stored = toward(stored, encode(direction), weight);
        }
    };
    // There is no default case, so a kind without a match, such as −1, returns the groom
    // unchanged.
    switch (static_cast<PaintType>(brushMenuType)) {
    case PaintType::DIRECTION_ROOT:
        comb(g.flowDirectionRoot, hitPoint - previousHitPoint);
        break;
    case PaintType::DIRECTION_BEND:
        comb(g.flowDirectionBend, hitPoint - previousHitPoint);
        break;
    case PaintType::DIRECTION_ORIENTATION:
        comb(g.flowDirectionOrientation, hitPoint - previousHitPoint);
        break;
    case PaintType::ATTRACT:
        // Each root is combed toward the start of the stroke, so the direction differs per root,
        // unlike the combing brushes, which share one mouse movement.
        comb(g.flowDirectionRoot,
             clickStartHitPoint - glm::vec3(localToWorld * glm::vec4(root.position, 1.0f)));
        break;
    case PaintType::HEIGHT:
        g.scale.y = toward(g.scale.y, intensity, weight);
        break;
    case PaintType::WIDTH:
        g.scale.x = toward(g.scale.x, intensity, weight);
        break;
    case PaintType::RAISE:
        g.raise = toward(g.raise, intensity, weight);
        break;
    case PaintType::WIND_MAX_DISTANCE:
        g.windContribution = toward(g.windContribution, intensity, weight);
        break;
    case PaintType::CLUMPING_MASK:
        g.clumpMask = toward(g.clumpMask, intensity, weight);
        break;
    case PaintType::MASK:
        // Erasing builds up over dabs: from 0 with weight 0.3 the value becomes 0.3, then 0.51,
        // and only then does `derive` hide the strand.
        g.isErased = toward(g.isErased, maskErase > 0.5f ? 1.0f : 0.0f, weight);
        break;
    case PaintType::ADD_FUR:
        // Set outright rather than blended, so one touch anywhere within the brush restores the
        // strand, however faint the falloff.
        g.isErased = 0.0f;
        break;
    case PaintType::DELETE_FUR:
        g.isErased = 1.0f;
        break;
    case PaintType::TWIST:
        g.twist =
            toward(g.twist, {twistAmount, twistSpread, isClumpTwistSelected ? 1.0f : 0.0f, 0.0f}, weight);
        break;
    case PaintType::RESET:
        // Each reset amount scales the weight for its own group: an amount of 0.5 at weight 0.4
        // blends by 0.2. The third covers both root and orientation directions, the fourth both
        // bend and twist.
        g.scale.y = toward(g.scale.y, kNeutral, resetValues.x * weight);
        g.scale.x = toward(g.scale.x, kNeutral, resetValues.y * weight);
        g.flowDirectionRoot = toward(g.flowDirectionRoot, glm::vec2(kNeutral), resetValues.z * weight);
        g.flowDirectionOrientation =
            toward(g.flowDirectionOrientation, glm::vec2(kNeutral), resetValues.z * weight);
        g.flowDirectionBend = toward(g.flowDirectionBend, glm::vec2(kNeutral), resetValues.w * weight);
        // Twist is stored without the 0.49 offset, so its neutral value is zero.
        g.twist = toward(g.twist, glm::vec4(0.0f), resetValues.w * weight);
        break;
    case PaintType::COLOR_OVERRIDE:
        // The intensity takes the alpha slot; the alpha of the brush colour itself is dropped.
        g.overrideColor =
            toward(g.overrideColor, glm::vec4(glm::vec3(overrideColor), overrideIntensity), weight);
        break;
    case PaintType::SMOOTH:
        break;
    }
    return g;
}

StrandGroomStruct GroomBrush::smooth(const StrandGroomStruct& groom, float weight,
                                     std::span<const int> sums) {
    StrandGroomStruct g = groom;
    // The size is tested before element 1 is read. A divisor of zero or less means there is
    // nothing to average, and the groom stays as it is.
    if (sums.size() < static_cast<std::size_t>(FurCreatorProperty::SMOOTH_SUM_COUNT) || sums[1] <= 0) {
        return g;
    }
    // Averages are taken over encoded pairs, so neighbours combed in opposite directions smooth
    // toward neutral. Bend, orientation, twist and the masks are left untouched.
    g.flowDirectionRoot = toward(g.flowDirectionRoot, {average(sums, 2), average(sums, 3)}, weight);
    g.scale = toward(g.scale, {average(sums, 4), average(sums, 5)}, weight);
    g.raise = toward(g.raise, average(sums, 6), weight);
    return g;
}

HairStrandStruct GroomBrush::derive(const StrandGroomStruct& groom, HairStrandStruct strand,
                                    bool isHairStrand) const {
    const glm::vec2 rootDirection = decode(groom.flowDirectionRoot);
    const float raise = std::clamp(groom.raise, 0.0f, 1.0f);
    // The added 0.05 keeps the vector from being zero when there is neither direction nor raise;
    // the strand then stands straight up. A full direction with raise 0 lies about 3 degrees above
    // the surface, and with raise 1 about 46 degrees.
    const glm::vec3 up = glm::normalize(glm::vec3(rootDirection.x, raise + 0.05f, rootDirection.y));

    // Repeatable per root, so a re-scattered strand at the same place looks the same.
    const float random =
        Extensions::rand({strand.triangles.x * 0.37f + strand.barycentricCoordinates.y * 17.0f,
                          strand.triangles.z * 0.11f + strand.barycentricCoordinates.z * 13.0f});
    const glm::vec2 orientation = decode(groom.flowDirectionOrientation);
    // A neutral pair has no meaningful angle, so tiny lengths give no turn instead of one decided
    // by rounding noise.
    float turn = glm::length(orientation) > 1e-3f ? std::atan2(orientation.y, orientation.x) : 0.0f;
    if (isHairStrand) {
        // A random value of 0.5 adds nothing, while 0 with multiplier 1 turns the strand back by
        // half a revolution.
        turn += (random - 0.5f) * glm::two_pi<float>() * randomRotationMultiplier;
    }
    // `x0`, `up` and `z0` form an orthonormal frame. Rotating both side axes by the same angle
    // around `up` keeps it so: at a quarter turn `x` becomes `z0` and `z` becomes −`x0`.
    const glm::vec3 x0 = perpendicular(up, {1.0f, 0.0f, 0.0f});
    const glm::vec3 z0 = glm::cross(x0, up);
    const glm::vec3 x = x0 * std::cos(turn) + z0 * std::sin(turn);
    const glm::vec3 z = z0 * std::cos(turn) - x0 * std::sin(turn);
    strand.rootAndOrientationMatrix = glm::mat4(glm::vec4(x, 0.0f), glm::vec4(up, 0.0f), glm::vec4(z, 0.0f),
                                                glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));

    const glm::vec2 scale = glm::clamp(groom.scale, 0.0f, 1.0f);
    float length = minScaleHeight + (maxScaleHeight - minScaleHeight) * scale.y;
    if (isHairStrand) {
        // The shortening scales with the painted height, so a strand at zero height isn't pushed
        // below the minimum. With limits 0.2 and 1, height 0.5, random 0.8 and multiplier 1, the
        // length is 0.6 − 0.1 = 0.5.
        length -= random * 0.25f * randomHeightMultiplier * scale.y;
    }
    length = std::max(length, 0.0f);
    // The doubled range makes a stored width of 0.5 reach `maxScaleWidth`, and higher values go
    // beyond it. With limits 0.1 and 0.3, a value of 1 gives 0.5, or 5 after the card factor.
    const float width =
        std::max(minScaleWidth + (maxScaleWidth - minScaleWidth) * 2.0f * scale.x, 0.0f) * WIDTH_TO_CARD;
    const bool visible = groom.isErased < 0.5f && !isLayerHidden;
    strand.scaleMatrix = glm::mat4(0.0f);
    // This diagonal slot carries a visibility flag rather than a scale. Length and width are still
    // written for hidden strands.
    strand.scaleMatrix[0][0] = visible ? 1.0f : 0.0f;
    strand.scaleMatrix[1][1] = length;
    strand.scaleMatrix[2][2] = width;
    strand.scaleMatrix[3][3] = 1.0f;

    const glm::vec2 bend = decode(groom.flowDirectionBend);
    // The fourth component is the bend angle in radians, proportional to the pair's length: a full
    // pair bends a quarter turn, a half-length pair 45 degrees.
    strand.bend = {bend.x, 0.0f, bend.y, glm::length(bend) * glm::half_pi<float>()};
    // Only the amount is converted, from half turns to radians; the other components pass through.
    strand.twist = {groom.twist.x * glm::pi<float>(), groom.twist.y, groom.twist.z, groom.twist.w};
    strand.windContribution = groom.windContribution;
    strand.clumpMask = groom.clumpMask;
    strand.overrideColor = groom.overrideColor;
    return strand;
}

} // namespace PlumoGroomingTool
