/*
 * Returns compiled programs by name from a map, compiling a missing one from its built-in source.
 */
#include "engine/render/gl/ProgramLibrary.h"

#include "engine/core/Log.h"
#include "engine/render/gl/BuiltinShaders.h"

namespace engine {

const GlProgram* ProgramLibrary::get(std::string_view name) {
    if (auto it = programs_.find(name); it != programs_.end()) {
        return it->second.get();
    }
    std::optional<ShaderSource> source = builtinShaderSource(name);
    if (!source) {
        return get("Unlit");
    }
    std::string error;
    auto program = GlProgram::compile(std::string(name), source->vertex, source->fragment, error);
    if (!program) {
        Log::error(error);
    }
    // A failed compile is stored as null too, so later requests find the entry and do not compile
    // again.
    return programs_.emplace(std::string(name), std::move(program)).first->second.get();
}

} // namespace engine
