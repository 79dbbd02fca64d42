#pragma once

#include <glm/glm.hpp>

namespace engine {

/// How a `PaintCanvas` lays paint down: a round stamp of `color` whose cover fades out towards its rim.
struct Brush {
    /// RGBA, 0..1; the alpha scales the cover of every stamp.
    glm::vec4 color{1.0f};
    /// Radius of a stamp in texture coordinates (UV units: 0.05 reaches a twentieth of the texture's width
    /// and height from the hit, so the stamp is round in UV space).
    float radius = 0.05f;
    /// 0..1: the share of the radius painted at full cover; from there the cover falls smoothly to 0 at the
    /// radius (1 gives a hard edge, 0 a soft dab).
    float hardness = 0.5f;
};

} // namespace engine
