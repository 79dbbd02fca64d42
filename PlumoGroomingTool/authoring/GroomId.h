#pragma once

#include <string>

namespace PlumoGroomingTool {

/// Identities of groom layers and clump levels.
class GroomId {
public:
    /// A new random GUID in its 36-character text form: lowercase hexadecimal digits in groups 8-4-4-4-12.
    static std::string create();
};

} // namespace PlumoGroomingTool
