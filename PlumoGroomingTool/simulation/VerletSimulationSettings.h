#pragma once

#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>

namespace PlumoGroomingTool {

/// Motion settings of the strand simulation. The fur renderer owns one for the whole fur; layers, curve
/// hair and distance-field colliders may hold their own. The game writes `gravity`, `stiffnessRoot` and
/// `stiffnessTip` while it runs; changes take effect at the next rendered frame.
class VerletSimulationSettings {
public:
    /// Size (bounding-box diagonal, world units) of the model `forModelSize` is tuned on.
    static constexpr float kReferenceModelSize = 1.0f;

    bool enableMovement = true;            ///< master switch of the simulation and of all SDF collision
    int constraintIterations = 18;         ///< solver iterations inside one step; at least 1
    glm::vec3 gravity{0.0f, -0.3f, 0.0f};  ///< the engine's down vector times 0.3
    float drag = 0.5f;                     ///< velocity loss; the kernel receives 1 - drag as its decay
    float stiffnessRoot = 30.0f;           ///< shape stiffness at the strand root
    float stiffnessTip = 5.0f;             ///< shape stiffness at the strand tip
    bool collideWithSourceMesh = false;    ///< collide with a distance field of the fur's own source mesh
    float colliderSkinWidth = 0.01f;       ///< margin kept from distance-field surfaces ("collisionMargin")
    int sdfColliderResolution = 15;        ///< distance-field cells across the x extent of the bounds
    float gridAllocationMultiplier = 1.0f; ///< factor on the cell count when the field buffer is allocated
    float extraPaddingInCells = 0.9f;      ///< distance-field padding factor
    bool useForwardCollision = true;       ///< keyword "USE_FORWARD_COLLISION"
    bool isFirstNodeFixed = false;         ///< pins the first node of every strand (sent as 1 or 0)
    float keepShapeStrength = 0.0f;        ///< read by curve hair only
    bool isUnsupportedSDFPlatform = false; ///< a stored setting: SDF collision must not run
    /// Simulation level of detail: 1 simulates every strand; k > 1 simulates only every k-th strand of a
    /// layer (its guide strands, layer strands 0, k, 2k, ...) and moves each of the k − 1 strands after a
    /// guide by that guide's node displacements from rest, on top of the strand's own rest shape, then keeps
    /// it out of the colliders. 0 counts as 1.
    std::uint32_t guideStride = 1;

    /// Motion for fur on a model whose bounding box has the diagonal `modelSize` (world units), for
    /// settings nobody wrote: fewer solver iterations and softer strands than the plain defaults, so a coat
    /// sways visibly, with gravity, the shape stiffnesses and the collision margin times
    /// `modelScale(modelSize)`. Every force and length of a step then scales with the strands, so they bend
    /// by the same share of their length on a model of any size.
    static std::shared_ptr<VerletSimulationSettings> forModelSize(float modelSize) {
        auto settings = std::make_shared<VerletSimulationSettings>();
        const float scale = modelScale(modelSize);
        settings->constraintIterations = 6;
        settings->gravity *= scale;
        settings->stiffnessRoot = 2.0f * scale;
        settings->stiffnessTip = 0.5f * scale;
        settings->colliderSkinWidth *= scale;
        return settings;
    }
    /// `modelSize` over `kReferenceModelSize`; 1 for a size that is not a positive finite number.
    static float modelScale(float modelSize) {
        return std::isfinite(modelSize) && modelSize > 0.0f ? modelSize / kReferenceModelSize : 1.0f;
    }

    /// Strands collide with the fur's own source mesh: asked for, the simulation on and SDF collision
    /// allowed.
    bool isVerletColliderEnabled() const {
        return collideWithSourceMesh && enableMovement && !isUnsupportedSDFPlatform;
    }
    /// Distance-field collision may run: the simulation on and the platform not marked unsupported.
    bool isSDFCollisionEnabled() const { return enableMovement && !isUnsupportedSDFPlatform; }
    /// A new settings object with every field equal to this one's.
    std::shared_ptr<VerletSimulationSettings> Clone() const {
        return std::make_shared<VerletSimulationSettings>(*this);
    }
};

} // namespace PlumoGroomingTool
