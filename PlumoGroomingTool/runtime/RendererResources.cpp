/*
 * Registers the fur shaders and materials on demand and hands out separate shader instances, so
 * that settings made on one instance stay apart from the shared resource.
 */
#include "PlumoGroomingTool/runtime/RendererResources.h"

#include "PlumoGroomingTool/Shader/ComputeShaders.h"
#include "PlumoGroomingTool/Shader/FurMaterials.h"
#include "engine/core/Log.h"
#include "engine/gpu/ComputeShader.h"
#include "engine/render/Material.h"
#include "engine/resources/Resources.h"

#include <fmt/format.h>

namespace PlumoGroomingTool::RendererResources {

void ensureRegistered(std::string_view shaderName) {
    if (!engine::Resources::contains<engine::ComputeShader>(shaderName)) {
        registerComputeShaders();
    }
    // This one material stands for the whole set: if it is present, no fur material is registered,
    // whichever shader was asked for.
    if (!engine::Resources::contains<engine::Material>("BIRPDefaultFurStrands")) {
        registerFurMaterials();
    }
}

std::shared_ptr<engine::ComputeShader> instantiateComputeShader(std::string_view name) {
    auto shader = engine::Resources::load<engine::ComputeShader>(name);
    if (!shader) {
        engine::Log::error(fmt::format("Plumo error: the compute shader resource \"{}\" is missing.", name));
        return nullptr;
    }
    return shader->instantiate();
}

} // namespace PlumoGroomingTool::RendererResources
