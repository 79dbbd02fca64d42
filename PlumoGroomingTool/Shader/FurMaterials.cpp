/*
 * Registers a named material factory for each render pipeline, then the wind texture; the
 * pipelines differ only in name and in the colour and texture slots they pass.
 */
#include "PlumoGroomingTool/Shader/FurMaterials.h"

#include "PlumoGroomingTool/Shader/FurStrandTexture.h"
#include "PlumoGroomingTool/runtime/DefaultMaterialLoader.h"
#include "PlumoGroomingTool/runtime/WindTexture.h"
#include "engine/render/Material.h"
#include "engine/resources/Resources.h"

#include <string>

namespace PlumoGroomingTool {
namespace {

// The factory captures its arguments by value because it can run after this function has returned.
void addFurMaterial(const std::string& name, int colorSlot, int textureSlot) {
    engine::Resources::addFactory<engine::Material>(name, [name, colorSlot, textureSlot] {
        auto material = std::make_shared<engine::Material>(std::string(engine::Material::kFur));
        material->name = name;
        material->setColor(colorSlot, glm::vec4(1.0f));
        material->setTexture(textureSlot, nullptr);
        // The first material made generates the atlas, and later ones reuse that same texture, so
        // changing its pixels affects them all.
        material->setTexture(FurStrandTexture::kProperty, FurStrandTexture::shared());
        return material;
    });
}

} // namespace

void registerFurMaterials() {
    using Loader = DefaultMaterialLoader;
    addFurMaterial("BIRPDefaultFurStrands", Loader::MAIN_COLOR, Loader::MAIN_COLOR_TEXTURE);
    addFurMaterial("URPDefaultFurStrands", Loader::MAIN_COLOR, Loader::MAIN_COLOR_TEXTURE);
    addFurMaterial("HDRPDefaultFurStrands", Loader::BASE_COLOR, Loader::BASE_COLOR_MAP);
    WindTexture::registerResource();
}

} // namespace PlumoGroomingTool
