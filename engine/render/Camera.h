#pragma once

#include "engine/core/Component.h"
#include "engine/math/Geometry.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace engine {

/// What a camera clears before it draws.
enum class CameraClearFlags { SolidColor, Depth, Nothing };

/// A view of the scene from its object's position and rotation (looking along +z, +y up; the object's scale
/// is ignored). Camera space is left-handed with +z forward; the projection maps it to the clip space
/// -w <= x, y, z <= w (z = -w at the near plane). Screen points are pixels with the origin at the bottom
/// left of the screen (`Screen`); viewport points are (0..1, 0..1) over the camera's `rect`. The z of a
/// screen or viewport point is the distance in front of the camera along its forward axis.
class Camera final : public Component {
public:
    /// The first enabled camera, in scene order, whose object is active and tagged "MainCamera"; or null.
    static Camera* main();
    /// The camera being rendered right now (set by `RenderPipeline`), else null.
    static Camera* current();
    /// Enabled cameras on active objects, in render order: increasing `depth`, then scene order.
    static std::vector<Camera*> allCameras();

    float fieldOfView = 60.0f; ///< vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f; ///< half the view height in world units
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    glm::vec4 clearColor{0.19f, 0.30f, 0.47f, 1.0f};
    std::uint32_t cullingMask = 0xFFFFFFFFu; ///< bit n set: objects on layer n are drawn
    float depth = 0.0f;                      ///< render order; higher draws later (on top)
    glm::vec4 rect{0.0f, 0.0f, 1.0f, 1.0f};  ///< normalised viewport (x, y, width, height) on the screen

    /// Width over height: the explicit value, else that of the pixel rectangle.
    float aspect() const;
    void setAspect(float aspect) { aspect_ = aspect; }
    void resetAspect() { aspect_ = 0.0f; }
    /// The viewport in screen pixels (x, y, width, height).
    glm::vec4 pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;

    glm::mat4 worldToCameraMatrix() const;
    glm::mat4 cameraToWorldMatrix() const;
    glm::mat4 projectionMatrix() const;
    /// projection × world-to-camera.
    glm::mat4 viewProjectionMatrix() const;
    FrustumPlanes frustumPlanes() const;
    /// True when the culling mask has `layer` and the box is at least partly inside the frustum.
    bool canSee(const Bounds& worldBounds, int layer) const;

    glm::vec3 worldToViewportPoint(const glm::vec3& world) const;
    glm::vec3 worldToScreenPoint(const glm::vec3& world) const;
    glm::vec3 viewportToWorldPoint(const glm::vec3& viewport) const;
    glm::vec3 screenToWorldPoint(const glm::vec3& screen) const;
    glm::vec3 screenToViewportPoint(const glm::vec3& screen) const;
    glm::vec3 viewportToScreenPoint(const glm::vec3& viewport) const;
    /// Ray from the near plane through the viewport point (along forward when orthographic).
    Ray viewportPointToRay(const glm::vec2& viewport) const;
    Ray screenPointToRay(const glm::vec2& screen) const;

    void awake() override;

private:
    friend class RenderPipeline;
    static void setCurrent(Camera* camera);

    float aspect_ = 0.0f; // 0: from the pixel rectangle
};

} // namespace engine
