/*
 * Stateless helpers for the fur code: scalar and vector arithmetic, text output, a curve
 * fingerprint, transform clean-up, camera choice and capsule conversion. Results depend on the
 * arguments, except that the camera choice may fall back on the engine's main or current camera.
 */
#include "PlumoGroomingTool/runtime/Extensions.h"

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Transform.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/math/MathUtils.h"
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

namespace PlumoGroomingTool {

void Extensions::setKeywordEnabled(engine::ComputeShader& compute, std::string_view keyWord, bool enable) {
    compute.setKeyword(keyWord, enable);
}

float Extensions::fract(float x) {
    // Rounding down keeps the result non-negative for negative input: -0.25 gives -0.25 - (-1) =
    // 0.75.
    return x - std::floor(x);
}

float Extensions::rand(const glm::vec2& co) {
    // The large factor magnifies the last bits of the sine, so evaluating this in double precision
    // would give different numbers.
    return fract(std::sin(co.x * staticVec.x + co.y * staticVec.y) * staticFloat);
}

glm::vec3 Extensions::AbsVec3(const glm::vec3& v) {
    return glm::abs(v);
}

std::string Extensions::toRealString(const glm::vec2& v) {
    return fmt::format("x: {}, y: {}", v.x, v.y);
}

std::string Extensions::toRealString(const glm::vec3& v) {
    return fmt::format("x: {}, y: {}, z: {}", v.x, v.y, v.z);
}

std::string Extensions::toRealString(const glm::vec4& v) {
    return fmt::format("x: {}, y: {}, z: {}, w: {}", v.x, v.y, v.z, v.w);
}

float Extensions::getCurveSum(const engine::AnimationCurve& curve) {
    float sum = 0.0f;
    // Each float addition rounds, so regrouping the terms could change the sum of an unchanged
    // curve.
    for (const engine::Keyframe& key : curve.keys()) {
        sum += key.time;
        sum += key.value;
        sum += key.inTangent;
        sum += key.inWeight;
        sum += key.outTangent;
        sum += key.outWeight;
        sum += static_cast<float>(key.weightedMode);
    }
    return sum;
}

float Extensions::getValueFurthestFromOne(const glm::vec3& vec) {
    const float mn = std::min({vec.x, vec.y, vec.z});
    const float mx = std::max({vec.x, vec.y, vec.z});
    // For (0.5, 1, 1.2) the distances are 0.5 and about 0.2, so 0.5 is returned. A tie goes to the
    // largest: (0.5, 1, 1.5) gives 1.5.
    return 1.0f - mn > mx - 1.0f ? mn : mx;
}

glm::mat4 Extensions::createTransAndRotationMatrix(const glm::mat4& inMatrix,
                                                   const glm::vec3& transformLossyScale) {
    // A rotation holds no scale or shear, so only the argument's scale remains. The product
    // applies scale, then rotation, then translation, which leaves the translation unscaled.
    const glm::quat rotation = engine::lookRotation(glm::vec3(inMatrix[2]), glm::vec3(inMatrix[1]));
    return glm::translate(glm::mat4(1.0f), glm::vec3(inMatrix[3])) * glm::mat4_cast(rotation) *
           glm::scale(glm::mat4(1.0f), transformLossyScale);
}

engine::Camera* Extensions::getCamera(engine::Camera* lodCamera) {
    if (lodCamera != nullptr) {
        return lodCamera;
    }
    engine::Camera* main = engine::Camera::main();
    return main != nullptr ? main : engine::Camera::current();
}

Extensions::WorldSpaceCapsule Extensions::toWorldSpaceCapsule(const engine::Transform& transform,
                                                              const glm::vec3& center, float radius,
                                                              float height, int direction) {
    const glm::vec3 worldCenter = transform.transformPoint(center);
    // Mirrored transforms have negative scales; the absolute value keeps radius and length from
    // turning negative.
    const glm::vec3 s = glm::abs(transform.lossyScale());
    WorldSpaceCapsule capsule;
    glm::vec3 axis{0.0f};
    float length = 0.0f;
    if (direction >= 0 && direction <= 2) {
        // The two axes across the capsule: direction 1 (y) gives 2 (z) and 0 (x).
        const int a = (direction + 1) % 3;
        const int b = (direction + 2) % 3;
        glm::vec3 localAxis{0.0f};
        localAxis[direction] = 1.0f;
        capsule.radius = radius * std::max(s[a], s[b]);
        length = height * s[direction];
        axis = transform.transformDirection(localAxis);
    }
    // With unit scale, radius 0.5 and height 2, the points lie 2 / 2 - 0.5 = 0.5 either side of
    // the centre. With height 0.5 the offset would be -0.25 and swap the points, so the axis is
    // zeroed instead.
    if (length < 2.0f * capsule.radius) {
        axis = glm::vec3(0.0f);
    }
    const glm::vec3 offset = axis * (length / 2.0f - capsule.radius);
    capsule.point0 = worldCenter + offset;
    capsule.point1 = worldCenter - offset;
    return capsule;
}

} // namespace PlumoGroomingTool
