#pragma once

#include "engine/render/gl/GlProgram.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

/// The built-in programs, compiled on first use. Needs the GL context for its whole life.
class ProgramLibrary {
public:
    /// The program `name`; an unknown name gives "Unlit". Null when it does not compile (logged once).
    const GlProgram* get(std::string_view name);

private:
    std::map<std::string, std::unique_ptr<GlProgram>, std::less<>> programs_;
};

} // namespace engine
