#pragma once

#include "engine/render/Texture2D.h"

#include <memory>
#include <string_view>

namespace PlumoGroomingTool {

/// The fur cards' strand texture: a 2 × 2 atlas whose every quadrant is a lock of fine hairs. Within a
/// quadrant u runs across the card and v from the root (v = 0) to the tip (v = 1). Each hair is a thin,
/// gently curved line that tapers and fades toward its own tip; hairs vary in length, curve and brightness,
/// and the lock thins out toward its sides, so one card reads as many hairs with a soft outline. Alpha is the
/// coverage; RGB is each hair's brightness, darker toward the root. The four locks differ in their hairs. A
/// fur card's first UV set addresses one quadrant (the strand's `uvOffset` picks it).
class FurStrandTexture {
public:
    /// The material texture property the fur program samples the strand texture from.
    static constexpr std::string_view kProperty = "_StrandTexture";

    /// Generates the atlas, `size` × `size` RGBA8 pixels (at least 16), bilinear (so mip-mapped) with
    /// clamped edges.
    static std::shared_ptr<engine::Texture2D> generate(int size = 256);
    /// The atlas every fur material of this process shares (generated once, at 256 × 256).
    static const std::shared_ptr<engine::Texture2D>& shared();
    /// Coverage and brightness (r = g = b) of lock `quadrant` (0..3: x + 2y) at quadrant coordinates (u, v),
    /// both in [0, 1].
    static glm::vec4 sample(int quadrant, float u, float v);
};

} // namespace PlumoGroomingTool
