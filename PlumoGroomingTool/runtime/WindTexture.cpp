/*
 * Builds a tiling RGBA texture from sine waves and adds it to the engine's resources under the
 * name `WindProperties` gives for its default, unless that name is already present.
 */
#include "PlumoGroomingTool/runtime/WindTexture.h"

#include "PlumoGroomingTool/runtime/WindProperties.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"

#include <cmath>
#include <glm/gtc/constants.hpp>

namespace PlumoGroomingTool {

std::shared_ptr<engine::Texture2D> WindTexture::generate(int size) {
    auto texture = std::make_shared<engine::Texture2D>(size, size);
    texture->wrapMode = engine::TextureWrapMode::Repeat;
    const float tau = glm::two_pi<float>();
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Sums of whole waves across the texture tile seamlessly.
            const float u = static_cast<float>(x) / static_cast<float>(size) * tau;
            const float v = static_cast<float>(y) / static_cast<float>(size) * tau;
            // The two amplitudes add up to 0.4, so red stays between 0.1 and 0.9, as does green
            // below, and nothing is clipped. The factors of u and v must stay whole numbers, or a
            // seam shows at the texture's edges.
            const float r = 0.5f + 0.25f * std::sin(u + 2.0f * v) + 0.15f * std::sin(3.0f * u - v + 1.3f);
            const float g =
                0.5f + 0.25f * std::cos(2.0f * u - v + 0.4f) + 0.15f * std::sin(u + 3.0f * v + 2.1f);
            texture->setPixel(x, y, {r, g, 0.5f, 1.0f});
        }
    }
    texture->apply();
    return texture;
}

void WindTexture::registerResource() {
    const char* name = WindProperties::kDefaultWindTexture;
    if (!engine::Resources::contains<engine::Texture2D>(name)) {
        engine::Resources::add(name, generate());
    }
}

} // namespace PlumoGroomingTool
