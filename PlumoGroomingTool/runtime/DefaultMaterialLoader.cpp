/*
 * Works out which render pipeline is active by searching its settings asset's type name, then
 * fills the caller's empty material slots to match. The main fur material is a copy of a named
 * resource, seeded with the texture and colour found on the renderer's shared material. The
 * motion-vector material comes from a resource or straight from a shader, depending on the
 * pipeline. There is no state between calls: everything goes out through the reference parameters,
 * and a missing resource or shader leaves its slot null.
 */
#include "PlumoGroomingTool/runtime/DefaultMaterialLoader.h"

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Resources.h"

#include <string>

namespace PlumoGroomingTool {
namespace {

bool pipelineIs(std::string_view kind) {
    // The built-in test comes first, so the asset type name is queried only when a scriptable
    // pipeline is active.
    return !engine::RenderPipeline::isBuiltIn() &&
           engine::RenderPipeline::pipelineAssetTypeName().find(kind) != std::string::npos;
}

std::shared_ptr<engine::Material> sourceMaterial(const engine::Renderer* renderer) {
    return renderer != nullptr ? renderer->sharedMaterial() : nullptr;
}

} // namespace

bool DefaultMaterialLoader::isHdrp() {
    return pipelineIs("HighDefinition");
}

bool DefaultMaterialLoader::isUrp() {
    return pipelineIs("Universal");
}

void DefaultMaterialLoader::loadDefaultMaterial(bool& isHdrp, bool& isUrp,
                                                std::shared_ptr<engine::Material>& material,
                                                std::shared_ptr<engine::Material>& windMaterial,
                                                std::shared_ptr<engine::Material>& motionVectorMaterial,
                                                std::string_view materialPostfix,
                                                const engine::Renderer* renderer) {
    // The class name is needed here because the parameters `isHdrp` and `isUrp` hide the member
    // functions of the same names.
    isHdrp = DefaultMaterialLoader::isHdrp();
    isUrp = DefaultMaterialLoader::isUrp();
    // Cleared on each call, even if the caller had assigned it, unlike the other two materials,
    // which are kept when set.
    windMaterial = nullptr;
    const auto named = [&](std::string_view prefix) {
        return std::string(prefix) + std::string(materialPostfix);
    };
    if (isHdrp) {
        if (!material) {
            material = createMaterial(named("HDRPDefaultFur"), BASE_COLOR, BASE_COLOR_MAP, renderer);
        }
        if (!motionVectorMaterial) {
            motionVectorMaterial = engine::Resources::load<engine::Material>("FurMotionVector");
        }
    } else if (isUrp) {
        if (!material) {
            material = createMaterial(named("URPDefaultFur"), MAIN_COLOR, MAIN_COLOR_TEXTURE, renderer);
        }
    } else {
        // Reached for the built-in pipeline and also for a scriptable one whose name matches
        // neither kind.
        if (!motionVectorMaterial) {
            motionVectorMaterial = errorCheckMaterial("Hidden/BuiltInMotionVectorOnly");
        }
        if (!material) {
            material = createMaterial(named("BIRPDefaultFur"), MAIN_COLOR, MAIN_COLOR_TEXTURE, renderer);
        }
    }
}

std::shared_ptr<engine::Material> DefaultMaterialLoader::createMaterial(std::string_view name, int colorName,
                                                                        int textureName,
                                                                        const engine::Renderer* renderer) {
    const auto resource = engine::Resources::load<engine::Material>(name);
    if (!resource) {
        return nullptr;
    }
    // The source texture and colour are written to a copy, so the loaded resource keeps its own
    // values for the next caller.
    auto material = resource->copy();
    if (auto texture = tryToGetSourceTexture(renderer)) {
        material->setTexture(textureName, std::move(texture));
    }
    if (const auto color = tryToGetSourceColor(renderer)) {
        material->setColor(colorName, *color);
    }
    return material;
}

std::shared_ptr<engine::Material> DefaultMaterialLoader::errorCheckMaterial(std::string_view sharedPath) {
    if (!engine::Material::shaderExists(sharedPath)) {
        engine::Log::error(
            "Plumo error: Could not find the Plumo shaders for your rendering pipeline. Please "
            "import the shaders of the fur package (folder \"PlumoGroomingTool/Shader/\").");
        return nullptr;
    }
    return std::make_shared<engine::Material>(std::string(sharedPath));
}

std::shared_ptr<engine::Texture2D>
DefaultMaterialLoader::tryToGetSourceTexture(const engine::Renderer* renderer) {
    const auto material = sourceMaterial(renderer);
    if (!material) {
        return nullptr;
    }
    for (const int slot : {BASE_MAP, MAIN_TEX, BASE_COLOR_MAP, MAIN_COLOR_TEXTURE, MAIN_COLOR_TEXTURE_B}) {
        // The first slot that exists decides, even when it holds no texture: the result is then
        // null, later slots are not tried, and createMaterial leaves the fur material's own
        // texture in place.
        if (material->hasProperty(slot)) {
            return material->getTexture(slot);
        }
    }
    return nullptr;
}

std::optional<glm::vec4> DefaultMaterialLoader::tryToGetSourceColor(const engine::Renderer* renderer) {
    const auto material = sourceMaterial(renderer);
    if (!material) {
        return std::nullopt;
    }
    for (const int slot : {COLOR, BASE_COLOR, MAIN_COLOR, MAIN_COLOR_B}) {
        if (material->hasProperty(slot)) {
            return material->getColor(slot);
        }
    }
    return std::nullopt;
}

} // namespace PlumoGroomingTool
