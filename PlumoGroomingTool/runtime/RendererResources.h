#pragma once

#include <memory>
#include <string_view>

namespace engine {
class ComputeShader;
}

/// The resources the fur and hair renderers draw with.
namespace PlumoGroomingTool::RendererResources {

/// Registers the fur library's compute shaders and materials, unless the application registered them (or
/// its own under their names) already; `shaderName` is the compute shader the caller looks for.
void ensureRegistered(std::string_view shaderName);
/// A private copy of the compute shader resource `name`; none, with an error, when it is missing.
std::shared_ptr<engine::ComputeShader> instantiateComputeShader(std::string_view name);

} // namespace PlumoGroomingTool::RendererResources
