#pragma once

#include <string>
#include <string_view>

namespace engine {

/// Shader property names interned into integer ids, shared by compute shaders and materials.
/// Interning is thread-safe; an id never changes while the program runs.
class ShaderProperty {
public:
    /// The id of `name`, interned on first use (ids start at 1).
    static int id(std::string_view name);
    /// The name an id was interned from; "#<id>" for an id that was never handed out.
    static std::string name(int id);
};

} // namespace engine
