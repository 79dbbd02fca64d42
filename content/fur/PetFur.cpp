#include "content/fur/PetFur.h"

#include "PlumoGroomingTool/Shader/FurStrandTexture.h"
#include "PlumoGroomingTool/runtime/FurRenderer.h"
#include "engine/core/GameObject.h"
#include "engine/render/Material.h"

namespace content {

PlumoGroomingTool::FurRenderer& PetFur::addRenderer(engine::GameObject& body,
                                                    std::shared_ptr<PlumoGroomingTool::FurContainer> fur,
                                                    const std::shared_ptr<engine::Texture2D>& colour) {
    auto material = std::make_shared<engine::Material>(std::string(engine::Material::kFur));
    material->name = "Pet fur";
    material->setColor("_MainColor", glm::vec4(1.0f));
    material->setTexture(PlumoGroomingTool::FurStrandTexture::kProperty,
                         PlumoGroomingTool::FurStrandTexture::shared());
    if (colour) {
        material->setTexture("_MainColorTexture", colour);
    }
    // After the opaque bodies, so that fur behind a body is rejected by the depth test.
    material->setRenderQueue(2450);
    auto& renderer = body.addComponent<PlumoGroomingTool::FurRenderer>();
    renderer.furContainer = std::move(fur);
    renderer.material = std::move(material);
    renderer.furRendererSettings = std::make_shared<PlumoGroomingTool::FurRendererSettings>();
    auto motion = std::make_shared<PlumoGroomingTool::VerletSimulationSettings>();
    motion->gravity = {0.0f, -0.5f, 0.0f};
    // Short strands of a few nodes settle in a few solver iterations.
    motion->constraintIterations = 6;
    renderer.furRendererSettings->verletSimulationSettings = motion;
    return renderer;
}

} // namespace content
