#pragma once

#include "engine/core/Component.h"

#include <glm/glm.hpp>
#include <memory>
#include <string>

namespace engine {
class GameObject;
class Material;
class Mesh;
} // namespace engine

namespace PlumoGroomingTool {

/// The brush circle drawn in the scene under the pointer while grooming: a flat mesh of quads (an outer ring
/// at the brush radius and an inner one where the falloff begins) in an unlit colour, placed on the surface
/// at the brush hit.
class SceneDisk : public engine::Component {
public:
    /// Drawing parameters of the disk's material.
    struct RenderParams {
        /// Radius of the brush.
        float size = 0.0f;
        /// Radius of the full-strength inner part.
        float falloffSize = 0.0f;
        /// Opacity of the disk's fill.
        float fillOpacity = 0.0f;
    };

    /// A new inactive object named `diskName` carrying a `SceneDisk`.
    static SceneDisk& createDisk(const std::string& diskName);

    /// The disk's mesh (in the xz plane, radius 1, normal +y).
    std::shared_ptr<engine::Mesh> disk;
    /// The disk's material.
    std::shared_ptr<engine::Material> material;
    /// The drawing parameters set by the last `setup`.
    RenderParams renderParams;

    /// Makes the mesh, the material and the parameters, and the renderer that draws them.
    void awake() override;
    /// Places the disk at `hitPoint` facing `hitNormal`, scaled to `size`, and shows it.
    void setup(const glm::vec3& hitPoint, const glm::vec3& hitNormal, float size, float falloffBrushDiscSize,
               float fillOpacity);
    /// Hides the disk.
    void hide();

private:
    /// Remakes the rings, the inner one at `falloffShare` of the radius.
    void rebuild(float falloffShare);
};

} // namespace PlumoGroomingTool
