#pragma once

#include "PlumoGroomingTool/runtime/WindProperties.h"
#include "PlumoGroomingTool/simulation/VerletSimulationSettings.h"

#include <memory>

namespace PlumoGroomingTool {

/// Render, wind and motion settings of a fur renderer.
class FurRendererSettings {
public:
    /// Wind strength of `forModelSize` on a model of `VerletSimulationSettings::kReferenceModelSize`.
    static constexpr float kDefaultWindStrength = 0.6f;

    /// Default settings for fur on a model whose bounding box has the diagonal `modelSize` (in the units the
    /// fur moves in: world units): the wind strength and the motion settings of
    /// `VerletSimulationSettings::forModelSize` grow with the model, so its fur sways by the same share of
    /// its length in any units.
    static std::shared_ptr<FurRendererSettings> forModelSize(float modelSize);

    bool IsCreateMeshPass = false;                      ///< mirrors the renderer's flag during export
    float sourceMeshNormalToStrandNormalPercent = 0.0f; ///< source-mesh normal → strand normal blend
    bool isAlphaSortingEnabled = false;                 ///< depth-sort the fur triangles, draw indirectly
    bool isFrustumCullingEnabled = false;               ///< cull fur triangles outside the camera frustum
    bool isOcclusionCullingEnabled = false;             ///< stored switch; only picks the culling path
    bool enableLod = true;                              ///< level of detail by camera distance
    bool enableLodInEditMode = false;                   ///< level of detail also outside play mode
    /// The `furDensity` new settings start with: 1 unless an application chose a lower quality.
    static inline float defaultFurDensity = 1.0f;
    /// Share of the strands drawn, in (0, 1], on top of the level of detail's thinning (so only while it
    /// applies): an even spread of the strands is kept and their cards are widened by 1 / `furDensity`, so
    /// the coat keeps its coverage with fewer, wider cards.
    float furDensity = defaultFurDensity;
    /// Wind on the strands.
    WindProperties windProperties;
    std::shared_ptr<VerletSimulationSettings> verletSimulationSettings; ///< for all layers unless per layer
    bool runPhysicsInFixedUpdate = false; ///< the simulation uses the fixed time step
    bool perLayerMotionSettings = false;  ///< each layer uses its own motion settings
    bool perLayerNormals = false;         ///< each layer uses its own normal blend

    /// Frustum culling applies: enabled and not exporting.
    bool IsFrustumCullingEnabled() const { return !IsCreateMeshPass && isFrustumCullingEnabled; }
    /// Level of detail applies: not exporting, enabled, and the application playing (or allowed in edit
    /// mode).
    bool IsLodEnabled() const;
};

} // namespace PlumoGroomingTool
