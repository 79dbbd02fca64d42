/*
 * Builds fur settings proportioned to a model's size and decides when level of detail applies.
 */
#include "PlumoGroomingTool/runtime/FurRendererSettings.h"

#include "engine/core/Application.h"

#include <cmath>

namespace PlumoGroomingTool {

std::shared_ptr<FurRendererSettings> FurRendererSettings::forModelSize(float modelSize) {
    auto settings = std::make_shared<FurRendererSettings>();
    settings->verletSimulationSettings = VerletSimulationSettings::forModelSize(modelSize);
    // Wind scales linearly with the model scale: a scale of 2 gives 0.6 × 2 = 1.2.
    settings->windProperties.windStrength =
        kDefaultWindStrength * VerletSimulationSettings::modelScale(modelSize);
    return settings;
}

bool FurRendererSettings::IsLodEnabled() const {
    return !IsCreateMeshPass && enableLod && (engine::Application::isPlaying() || enableLodInEditMode);
}

} // namespace PlumoGroomingTool
