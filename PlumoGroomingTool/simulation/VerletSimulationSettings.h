#pragma once

#include <glm/glm.hpp>
#include <memory>

namespace PlumoGroomingTool {

/// Motion settings of the strand simulation: of a whole fur renderer, or of one fur layer.
class VerletSimulationSettings {
public:
    /// Master switch of the simulation and of all distance-field collision.
    bool enableMovement = true;
    /// Solver iterations inside one step; at least 1.
    int constraintIterations = 18;
    /// Gravity acceleration (the down vector times 0.3).
    glm::vec3 gravity{0.0f, -0.3f, 0.0f};
    /// Velocity loss; the kernel receives 1 − drag as its decay.
    float drag = 0.5f;
    /// Shape stiffness at the strand root.
    float stiffnessRoot = 30.0f;
    /// Shape stiffness at the strand tip.
    float stiffnessTip = 5.0f;
    /// Collide strands with a distance field of the fur's own source mesh.
    bool collideWithSourceMesh = false;
    /// Margin kept from distance-field surfaces.
    float colliderSkinWidth = 0.01f;
    /// Distance-field cells across the x extent of the collider's bounds.
    int sdfColliderResolution = 15;
    /// Factor on the distance-field cell count when its buffer is allocated.
    float gridAllocationMultiplier = 1.0f;
    /// Distance-field padding factor.
    float extraPaddingInCells = 0.9f;
    /// Selects the forward-collision variant of the kernels.
    bool useForwardCollision = true;
    /// Pins the first node of every strand.
    bool isFirstNodeFixed = false;
    /// Shape-keeping strength of curve hair.
    float keepShapeStrength = 0.0f;
    /// Marks a platform on which distance-field collision must not run.
    bool isUnsupportedSDFPlatform = false;

    /// Collision with the source mesh's distance field is on and allowed.
    bool isVerletColliderEnabled() const {
        return collideWithSourceMesh && enableMovement && !isUnsupportedSDFPlatform;
    }
    /// Distance-field collision is allowed.
    bool isSDFCollisionEnabled() const { return enableMovement && !isUnsupportedSDFPlatform; }
    /// A new settings object with every field equal to this one's.
    std::shared_ptr<VerletSimulationSettings> Clone() const {
        return std::make_shared<VerletSimulationSettings>(*this);
    }

    bool operator==(const VerletSimulationSettings&) const = default;
};

} // namespace PlumoGroomingTool
