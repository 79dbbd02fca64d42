/*
 * Decides whether level of detail runs; an exporting pass turns it off before play state is
 * considered.
 */
#include "PlumoGroomingTool/runtime/FurRendererSettings.h"

#include "engine/core/Application.h"

namespace PlumoGroomingTool {

bool FurRendererSettings::IsLodEnabled() const {
    return !IsCreateMeshPass && enableLod && (engine::Application::isPlaying() || enableLodInEditMode);
}

} // namespace PlumoGroomingTool
