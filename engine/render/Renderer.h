#pragma once

#include "engine/core/Component.h"
#include "engine/gpu/ComputeBuffer.h"
#include "engine/math/Geometry.h"

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

class Camera;
class Material;
class Mesh;

/// Whether a renderer casts shadows, and how.
enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };
/// What a renderer writes into the motion-vector pass: camera motion only, its own motion, or none.
enum class MotionVectorGenerationMode { Camera, Object, ForceNoMotion };

/// Base of components that draw their object: materials (one per sub-mesh), world bounds, draw settings,
/// and what the backend draws (`drawMesh`, `drawVertices`, `drawMatrix`). A renderer draws while it is
/// enabled and its object active, for cameras whose culling mask has its object's layer.
class Renderer : public Component {
public:
    /// The first material (null when there is none).
    std::shared_ptr<Material> sharedMaterial() const;
    void setSharedMaterial(std::shared_ptr<Material> material);
    /// This renderer's own copy of the first material, made on first access (named "<name> (Instance)");
    /// later calls return the same copy. Null when there is no material.
    std::shared_ptr<Material> material();
    /// Makes `material` the first material, as this renderer's own (it is not copied again).
    void setMaterial(std::shared_ptr<Material> material);
    /// One material per sub-mesh (sub-mesh i draws with material i; extra materials draw nothing).
    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
    void setSharedMaterials(std::vector<std::shared_ptr<Material>> materials);

    /// World-space bounds: the value set with `setBounds`, else computed from the mesh and the transform.
    Bounds bounds() const { return bounds_ ? *bounds_ : computeBounds(); }
    void setBounds(const Bounds& worldBounds) { bounds_ = worldBounds; }
    void resetBounds() { bounds_.reset(); }
    /// The object's layer.
    int layer() const;
    /// True when some camera saw this renderer in the frame being (or last) rendered.
    bool isVisible() const { return visible_; }

    std::uint32_t renderingLayerMask = 1;
    ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
    bool receiveShadows = true;
    MotionVectorGenerationMode motionVectorGenerationMode = MotionVectorGenerationMode::Object;

    /// The mesh whose index buffer, sub-meshes and vertex layout are drawn (null: nothing to draw).
    virtual std::shared_ptr<Mesh> drawMesh() const = 0;
    /// The vertex records drawn: the mesh's own vertex buffer, or a skinned copy.
    virtual ComputeBuffer drawVertices() = 0;
    /// From the space of `drawVertices` to world space.
    virtual glm::mat4 drawMatrix() const;
    /// Per-frame work before any camera renders (skinning); called by `RenderPipeline`.
    virtual void prepareFrame(const std::vector<Camera*>& cameras);

    void awake() override;
    void onDisable() override { visible_ = false; }

protected:
    /// World bounds when none were set.
    virtual Bounds computeBounds() const = 0;

private:
    friend class RenderPipeline;

    std::vector<std::shared_ptr<Material>> materials_;
    std::shared_ptr<Material> ownMaterial_; // the copy `material()` made, while it is the first material
    std::optional<Bounds> bounds_;
    bool visible_ = false;
};

} // namespace engine
