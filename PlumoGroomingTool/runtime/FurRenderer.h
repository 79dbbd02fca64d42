#pragma once

#include "PlumoGroomingTool/runtime/FurRendererSettings.h"
#include "engine/core/Component.h"

#include <memory>

namespace engine {
class Material;
}

namespace PlumoGroomingTool {

/// Draws a fur asset on the object that carries its source mesh. The game drives it through `material`
/// (colour texture and shave mask) and `furRendererSettings` (wind and motion); changes take effect at
/// the next rendered frame.
class FurRenderer : public engine::Component {
public:
    std::shared_ptr<engine::Material> material;
    std::shared_ptr<FurRendererSettings> furRendererSettings;

    void awake() override;
};

} // namespace PlumoGroomingTool
