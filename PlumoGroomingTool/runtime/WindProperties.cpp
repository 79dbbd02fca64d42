/*
 * Loads the default wind texture on the first request and keeps it in `windTex` for later calls.
 */
#include "PlumoGroomingTool/runtime/WindProperties.h"

#include "engine/render/Texture2D.h"
#include "engine/resources/Resources.h"

namespace PlumoGroomingTool {

std::shared_ptr<engine::Texture2D> WindProperties::getWindTexture() {
    if (!windTex) {
        windTex = engine::Resources::load<engine::Texture2D>(kDefaultWindTexture);
    }
    return windTex;
}

} // namespace PlumoGroomingTool
