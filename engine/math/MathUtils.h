#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

// Space conventions: left-handed, +x right, +y up, +z forward; `rotation * (0,0,1)` is forward.
// Euler angles are degrees, applied about z, then x, then y.

inline constexpr glm::vec3 kForward{0.0f, 0.0f, 1.0f};
inline constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
inline constexpr glm::vec3 kRight{1.0f, 0.0f, 0.0f};

/// Rotation from Euler degrees: `Ry * Rx * Rz`.
glm::quat quatFromEuler(float x, float y, float z);
glm::quat quatFromEuler(const glm::vec3& degrees);
/// Euler degrees (each in [0, 360)) that `quatFromEuler` maps back to `q`.
glm::vec3 eulerAngles(const glm::quat& q);
/// Rotation whose +z is `forward` and whose +y is as close to `up` as possible; identity for a zero forward.
glm::quat lookRotation(const glm::vec3& forward, const glm::vec3& up = kUp);
/// Rotation by `degrees` about `axis`.
glm::quat angleAxis(float degrees, const glm::vec3& axis);
/// Shortest-path normalised linear interpolation of rotations, t clamped to [0, 1].
glm::quat nlerp(const glm::quat& a, const glm::quat& b, float t);
/// Shortest-path spherical interpolation of rotations, t clamped to [0, 1].
glm::quat slerp(const glm::quat& a, const glm::quat& b, float t);
/// Angle in degrees between two rotations.
float angleBetween(const glm::quat& a, const glm::quat& b);

float clamp01(float v);
float lerp(float a, float b, float t); ///< t clamped to [0, 1]
float lerpUnclamped(float a, float b, float t);
glm::vec3 lerp(const glm::vec3& a, const glm::vec3& b, float t); ///< t clamped to [0, 1]
float inverseLerp(float a, float b, float v);                    ///< clamped to [0, 1]; 0 when a == b
float moveTowards(float current, float target, float maxDelta);
/// Moves `current` straight toward `target` by at most `maxDistanceDelta`, landing on it when closer.
glm::vec3 moveTowards(const glm::vec3& current, const glm::vec3& target, float maxDistanceDelta);
/// Shortest signed difference between two angles in degrees, in (-180, 180].
float deltaAngle(float current, float target);
/// Interpolates angles in degrees the short way round.
float lerpAngle(float a, float b, float t);
/// Component-wise Euler-angle interpolation (each component the short way round).
glm::vec3 lerpEuler(const glm::vec3& a, const glm::vec3& b, float t);
bool approximately(float a, float b);

/// Critically damped spring toward `target` that carries `velocity` between calls.
float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);
glm::vec3 smoothDamp(const glm::vec3& current, const glm::vec3& target, glm::vec3& velocity, float smoothTime,
                     float deltaTime, float maxSpeed = 1e30f);

} // namespace engine
