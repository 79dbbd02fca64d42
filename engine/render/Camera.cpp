/*
 * Derives view and projection matrices from the object's transform and the camera's fields, and
 * converts points between world, viewport and screen space. Nothing is cached: each call computes
 * afresh, so field changes show at once. Screen conversions go through viewport space, and rays
 * are built from the inverse mapping in viewportToWorldPoint().
 */
#include "engine/render/Camera.h"

#include "engine/core/Find.h"
#include "engine/core/Ref.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Screen.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {
namespace {

Ref<Camera>& currentCamera() {
    static Ref<Camera> camera;
    return camera;
}

} // namespace

Camera* Camera::main() {
    for (Camera* camera : findObjectsOfType<Camera>()) {
        if (camera->enabled() && camera->gameObject().compareTag("MainCamera")) {
            return camera;
        }
    }
    return nullptr;
}

Camera* Camera::current() {
    return currentCamera().get();
}

void Camera::setCurrent(Camera* camera) {
    currentCamera() = camera;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> cameras = findObjectsOfType<Camera>();
    std::erase_if(cameras, [](const Camera* c) { return !c->enabled(); });
    // The sort has to be stable so that cameras of equal depth keep the order in which they were
    // found.
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return cameras;
}

float Camera::aspect() const {
    return aspect_ > 0.0f ? aspect_ : static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight());
}

glm::vec4 Camera::pixelRect() const {
    const glm::vec2 screen(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
    return {rect.x * screen.x, rect.y * screen.y, rect.z * screen.x, rect.w * screen.y};
}

int Camera::pixelWidth() const {
    // At least one pixel, so aspect() never divides by zero even when the rect or the screen is
    // empty.
    return std::max(1, static_cast<int>(std::lround(pixelRect().z)));
}

int Camera::pixelHeight() const {
    return std::max(1, static_cast<int>(std::lround(pixelRect().w)));
}

glm::mat4 Camera::worldToCameraMatrix() const {
    // The inverse of cameraToWorldMatrix(): moves the camera to the origin, then undoes its
    // rotation. The conjugate is the inverse only for a unit quaternion.
    return glm::mat4_cast(glm::conjugate(transform().rotation())) *
           glm::translate(glm::mat4(1.0f), -transform().position());
}

glm::mat4 Camera::cameraToWorldMatrix() const {
    return glm::translate(glm::mat4(1.0f), transform().position()) * glm::mat4_cast(transform().rotation());
}

glm::mat4 Camera::projectionMatrix() const {
    const float a = aspect();
    if (orthographic) {
        const float h = orthographicSize;
        return glm::orthoLH_NO(-h * a, h * a, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), a, nearClipPlane, farClipPlane);
}

glm::mat4 Camera::viewProjectionMatrix() const {
    return projectionMatrix() * worldToCameraMatrix();
}

FrustumPlanes Camera::frustumPlanes() const {
    return calculateFrustumPlanes(viewProjectionMatrix());
}

bool Camera::canSee(const Bounds& worldBounds, int layer) const {
    // The range is tested before the shift, because shifting a 32-bit value by 32 or more, or by a
    // negative count, is undefined.
    const bool onMask = layer >= 0 && layer < 32 && (cullingMask & (1u << layer)) != 0;
    return onMask && testPlanesAABB(frustumPlanes(), worldBounds);
}

glm::vec3 Camera::worldToViewportPoint(const glm::vec3& world) const {
    const glm::vec4 clip = viewProjectionMatrix() * glm::vec4(world, 1.0f);
    // Taken from camera space because clip.w is the distance only in perspective; in orthographic
    // projection it is 1.
    const float distance = (worldToCameraMatrix() * glm::vec4(world, 1.0f)).z;
    // A point in the camera's own plane has w = 0 in perspective; it maps to the viewport centre
    // (0.5, 0.5) instead of dividing by zero.
    const glm::vec2 ndc = clip.w != 0.0f ? glm::vec2(clip) / clip.w : glm::vec2(0.0f);
    return {ndc * 0.5f + 0.5f, distance};
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& world) const {
    return viewportToScreenPoint(worldToViewportPoint(world));
}

glm::vec3 Camera::viewportToWorldPoint(const glm::vec3& viewport) const {
    const glm::vec2 ndc = glm::vec2(viewport) * 2.0f - 1.0f;
    const float a = aspect();
    // Half the view's width and height at the given distance. With a 60 degree field of view and z
    // = 10 the half height is tan(30°) × 10, about 5.77; an orthographic view has the same size at
    // each distance.
    const glm::vec2 halfSize =
        orthographic ? glm::vec2(orthographicSize * a, orthographicSize)
                     : glm::vec2(a, 1.0f) * std::tan(glm::radians(fieldOfView) * 0.5f) * viewport.z;
    return cameraToWorldMatrix() * glm::vec4(ndc * halfSize, viewport.z, 1.0f);
}

glm::vec3 Camera::screenToWorldPoint(const glm::vec3& screen) const {
    return viewportToWorldPoint(screenToViewportPoint(screen));
}

glm::vec3 Camera::screenToViewportPoint(const glm::vec3& screen) const {
    const glm::vec4 r = pixelRect();
    // For a rect starting at pixel 400 and 800 wide, screen x = 600 gives 0.25.
    return {(glm::vec2(screen) - glm::vec2(r.x, r.y)) / glm::vec2(r.z, r.w), screen.z};
}

glm::vec3 Camera::viewportToScreenPoint(const glm::vec3& viewport) const {
    const glm::vec4 r = pixelRect();
    return {glm::vec2(r.x, r.y) + glm::vec2(viewport) * glm::vec2(r.z, r.w), viewport.z};
}

Ray Camera::viewportPointToRay(const glm::vec2& viewport) const {
    const glm::vec3 origin = viewportToWorldPoint({viewport, nearClipPlane});
    if (orthographic) {
        return {origin, transform().forward()};
    }
    // The camera position, the near-plane origin and the point at distance 1 lie on one line, so
    // this difference is the ray's direction. It is not normalised here: away from the view centre
    // it is longer than 1.
    return {origin, viewportToWorldPoint({viewport, 1.0f}) - transform().position()};
}

Ray Camera::screenPointToRay(const glm::vec2& screen) const {
    return viewportPointToRay(glm::vec2(screenToViewportPoint({screen, 0.0f})));
}

void Camera::awake() {
    RenderPipeline::install();
}

} // namespace engine
