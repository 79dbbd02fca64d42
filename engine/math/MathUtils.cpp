/*
 * Provides rotation, interpolation and smoothing helpers on glm types, with angles in degrees at
 * the interface. Rotations are built up from `angleAxis`, and `eulerAngles` reverses
 * `quatFromEuler` by reading matrix elements. Quaternion blends flip one input where needed, as q
 * and -q are the same rotation. Both `smoothDamp` forms step a spring whose velocity the caller
 * keeps between calls.
 */
#include "engine/math/MathUtils.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

float wrap360(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) {
        r += 360.0f;
    }
    // A tiny negative remainder plus 360 can round to exactly 360, which must not be returned.
    return r >= 360.0f ? 0.0f : r;
}

/// Per-step decay of the critically damped spring: an approximation of exp(-omega dt).
float springDecay(float omega, float deltaTime) {
    // At x = 1 the result is 1 / 2.715, about 0.368, close to exp(-1).
    const float x = omega * deltaTime;
    return 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
}

} // namespace

glm::quat angleAxis(float degrees, const glm::vec3& axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

glm::quat quatFromEuler(float x, float y, float z) {
    return angleAxis(y, kUp) * angleAxis(x, kRight) * angleAxis(z, kForward);
}

glm::quat quatFromEuler(const glm::vec3& degrees) {
    return quatFromEuler(degrees.x, degrees.y, degrees.z);
}

glm::vec3 eulerAngles(const glm::quat& q) {
    // R = Ry * Rx * Rz; element (row r, column c) is m[c][r].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y = 0.0f;
    float z = 0.0f;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Near x = 90 or -90 degrees, y and z turn about the same axis and only their combination
        // is defined, so z stays 0 and y takes it all: 90, 30, 10 comes back as 90, 20, 0.
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z))};
}

glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) {
        return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    const glm::vec3 z = forward / len;
    glm::vec3 x = glm::cross(up, z);
    // A zero `up` also gives a zero cross product and takes the same fallback.
    if (glm::length(x) < 1e-6f) {
        // Up is parallel to forward: any perpendicular right axis will do.
        x = glm::cross(std::abs(z.y) < 0.9f ? kUp : kForward, z);
    }
    x = glm::normalize(x);
    const glm::vec3 y = glm::cross(z, x);
    return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

glm::quat nlerp(const glm::quat& a, const glm::quat& b, float t) {
    t = clamp01(t);
    const glm::quat bb = glm::dot(a, b) < 0.0f ? -b : b;
    return glm::normalize(a * (1.0f - t) + bb * t);
}

glm::quat slerp(const glm::quat& a, const glm::quat& b, float t) {
    const glm::quat bb = glm::dot(a, b) < 0.0f ? -b : b;
    return glm::normalize(glm::slerp(a, bb, clamp01(t)));
}

float angleBetween(const glm::quat& a, const glm::quat& b) {
    // The absolute value treats q and -q alike, and the cap at 1 keeps rounding from pushing acos
    // out of its domain. A dot of 0.7071 gives 90 degrees.
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return glm::degrees(2.0f * std::acos(d));
}

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
float lerp(float a, float b, float t) {
    return a + (b - a) * clamp01(t);
}
float lerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
glm::vec3 lerp(const glm::vec3& a, const glm::vec3& b, float t) {
    return a + (b - a) * clamp01(t);
}

float inverseLerp(float a, float b, float v) {
    // Works for a > b too: a = 10, b = 0, v = 2.5 gives 0.75.
    return a == b ? 0.0f : clamp01((v - a) / (b - a));
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) {
        return target;
    }
    return current + std::copysign(maxDelta, target - current);
}

glm::vec3 moveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistanceDelta) {
    const glm::vec3 delta = target - current;
    const float distance = glm::length(delta);
    // The zero check matters for a negative step, where a zero distance would otherwise reach the
    // division.
    if (distance <= maxDistanceDelta || distance == 0.0f) {
        return target;
    }
    return current + delta / distance * maxDistanceDelta;
}

float deltaAngle(float current, float target) {
    // From 350 to 10, fmod gives -340 and adding 360 makes it 20; exactly -180 becomes 180.
    float d = std::fmod(target - current, 360.0f);
    if (d <= -180.0f) {
        d += 360.0f;
    } else if (d > 180.0f) {
        d -= 360.0f;
    }
    return d;
}

// The result is not wrapped: halfway from 350 to 10 is 360.
float lerpAngle(float a, float b, float t) {
    return a + deltaAngle(a, b) * clamp01(t);
}

glm::vec3 lerpEuler(const glm::vec3& a, const glm::vec3& b, float t) {
    return {lerpAngle(a.x, b.x, t), lerpAngle(a.y, b.y, t), lerpAngle(a.z, b.z, t)};
}

// The tolerance scales with the larger magnitude above 1 and stays at 1e-6 below it.
bool approximately(float a, float b) {
    return std::abs(b - a) < std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 1e-6f);
}

float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    if (deltaTime <= 0.0f) {
        return current;
    }
    const float omega = 2.0f / smoothTime;
    const float decay = springDecay(omega, deltaTime);
    const float originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    // Limiting the offset is what caps the speed: the spring then chases a point at most
    // `maxChange` away.
    const float change = std::clamp(current - target, -maxChange, maxChange);
    target = current - change;
    // From 0 at rest to 10, with smoothTime 1 and deltaTime 0.5, omega is 2, temp -10 and decay
    // 0.368, so velocity becomes about 7.37 and output about 2.63.
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        // Output equals the target by now, so this zeroes the velocity and the next call starts at
        // rest.
        velocity = (output - originalTarget) / deltaTime;
    }
    return output;
}

glm::vec3 smoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float deltaTime, float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    if (deltaTime <= 0.0f) {
        return current;
    }
    const float omega = 2.0f / smoothTime;
    const float decay = springDecay(omega, deltaTime);
    glm::vec3 change = current - target;
    const float maxChange = maxSpeed * smoothTime;
    const float len = glm::length(change);
    // Scales the whole offset rather than each component, so the cap keeps the direction to the
    // target.
    if (len > maxChange) {
        change *= maxChange / len;
    }
    const glm::vec3 clampedTarget = current - change;
    const glm::vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    glm::vec3 output = clampedTarget + (change + temp) * decay;
    // A positive dot means the step ended beyond the target as seen from `current`.
    if (glm::dot(target - current, output - target) > 0.0f) {
        output = target;
        velocity = (output - target) / deltaTime;
    }
    return output;
}

} // namespace engine
