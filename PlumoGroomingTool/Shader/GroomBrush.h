#pragma once

#include "PlumoGroomingTool/authoring/StrandGroomStruct.h"
#include "PlumoGroomingTool/runtime/HairStrandStruct.h"
#include "PlumoGroomingTool/runtime/MeshProperties.h"

#include <glm/glm.hpp>
#include <span>

namespace engine {
class KernelBindings;
}

namespace PlumoGroomingTool {

/// What the groom kernels of "FurCreatorCompute" do to one record: the brush values of a dispatch, the
/// effect of each brush kind on a groom record, and the strand record derived from a groom.
///
/// Groom direction pairs are stored as 0.49 + half a unit direction in the surface plane (x along the surface
/// tangent, y along normal × tangent); (0.49, 0.49) is "no direction". Scale pairs, raise, wind and clump
/// values are in [0, 1]; a strand is erased while `isErased` is 0.5 or more.
class GroomBrush {
public:
    /// The root frame of a strand on the baked source mesh, object space.
    struct Root {
        /// False when the root triangle lies outside the baked mesh.
        bool valid = false;
        /// Root position, object space.
        glm::vec3 position{0.0f};
        /// Unit surface normal at the root.
        glm::vec3 normal{0.0f, 1.0f, 0.0f};
        /// Unit surface tangent at the root, perpendicular to the normal.
        glm::vec3 tangent{1.0f, 0.0f, 0.0f};
    };

    /// The dispatch's brush and layer values ("brushMenuType", "mouseHitPoint", …, "isLayerHidden").
    static GroomBrush fromBindings(const engine::KernelBindings& bindings);

    /// "brushMenuType": the brush kind, −1 for none.
    int brushMenuType = -1;
    /// "mouseHitPoint": the brush hit, world space.
    glm::vec3 hitPoint{0.0f};
    /// "mouseHitNormal": the surface normal at the hit.
    glm::vec3 hitNormal{0.0f};
    /// "previousMouseHitPoint": the previous dab's hit.
    glm::vec3 previousHitPoint{0.0f};
    /// "clickStartHitPoint": where the stroke began.
    glm::vec3 clickStartHitPoint{0.0f};
    /// "localToWorldMatrix" of the furry object.
    glm::mat4 localToWorld{1.0f};
    /// "worldToLocalMatrix" of the furry object.
    glm::mat4 worldToLocal{1.0f};
    /// "localToWorldRotationMatrix": the object's world rotation.
    glm::mat3 localToWorldRotation{1.0f};
    /// "brushSize": brush radius, world units.
    float brushSize = 0.0f;
    /// "brushFalloff": share of the radius over which the brush fades.
    float brushFalloff = 0.0f;
    /// "brushOpacity": strength of a dab.
    float brushOpacity = 0.0f;
    /// "ignoreNormal": paint surfaces facing away from the hit too.
    bool ignoreNormal = false;
    /// "isClumpTwistSelected".
    bool isClumpTwistSelected = false;
    /// "twistSpread".
    float twistSpread = 0.0f;
    /// "twistAmount": twist in half turns.
    float twistAmount = 0.0f;
    /// "overrideColor": colour of the colour brush.
    glm::vec4 overrideColor{0.0f};
    /// "overrideIntensity": how much of that colour replaces the fur colour.
    float overrideIntensity = 0.0f;
    /// "brushIntensity": target value of the value brushes.
    float brushIntensity = 0.0f;
    /// "maskErase": 1 when the mask brush erases.
    float maskErase = 0.0f;
    /// "resetValues": (length, width, orientation, bend) amounts of the reset brush.
    glm::vec4 resetValues{0.0f};
    /// "minScaleHeight".
    float minScaleHeight = 0.0f;
    /// "maxScaleHeight".
    float maxScaleHeight = 0.0f;
    /// "minScaleWidth".
    float minScaleWidth = 0.0f;
    /// "maxScaleWidth".
    float maxScaleWidth = 0.0f;
    /// "randomRotationMultiplier".
    float randomRotationMultiplier = 0.0f;
    /// "randomHeightMultiplier".
    float randomHeightMultiplier = 0.0f;
    /// "isLayerHidden": the layer's strands are not drawn.
    bool isLayerHidden = false;

    /// Card width per unit of the layer's width value.
    static constexpr float WIDTH_TO_CARD = 10.0f;

    /// The root of `strand` on `sourceMesh`; not `valid` when its triangle lies outside.
    static Root rootOf(const HairStrandStruct& strand, std::span<const MeshProperties> sourceMesh);
    /// The brush weight of a root: opacity × falloff within the brush circle around the hit, 0 outside or
    /// (unless normals are ignored) on a surface facing away from the hit's normal.
    float weightAt(const Root& root) const;
    /// `world` (a world-space vector) in the root's surface plane as a unit 2-vector; zero for none.
    glm::vec2 surfaceDirection(const Root& root, const glm::vec3& world) const;
    /// `groom` after the brush kind `brushMenuType` with `weight` at `root` (the smoothing brush is applied
    /// by `smooth`).
    StrandGroomStruct apply(const StrandGroomStruct& groom, float weight, const Root& root) const;
    /// `groom` moved by `weight` toward the averages of the smoothing sums (elements 1 … 6).
    static StrandGroomStruct smooth(const StrandGroomStruct& groom, float weight, std::span<const int> sums);
    /// The strand record derived from `groom`: orientation, length, width, bend, twist, wind, clumping and
    /// colour; its root, texture and clump fields stay as they are. Strands (`isHairStrand`) get a repeatable
    /// random turn and shortening from their root position.
    HairStrandStruct derive(const StrandGroomStruct& groom, HairStrandStruct strand, bool isHairStrand) const;
};

} // namespace PlumoGroomingTool
