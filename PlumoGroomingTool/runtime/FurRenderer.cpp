#include "PlumoGroomingTool/runtime/FurRenderer.h"

namespace PlumoGroomingTool {

void FurRenderer::awake() {
    if (!furRendererSettings) {
        furRendererSettings = std::make_shared<FurRendererSettings>();
        furRendererSettings->verletSimulationSettings = std::make_shared<VerletSimulationSettings>();
    }
}

} // namespace PlumoGroomingTool
