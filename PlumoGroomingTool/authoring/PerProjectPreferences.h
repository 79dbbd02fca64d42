#pragma once

#include <string_view>

namespace PlumoGroomingTool {

/// The authoring tool's per-project integer preferences. At run time they store nothing: `hasKey` is false,
/// `getInt` returns 0 and the other operations do nothing.
class PerProjectPreferences {
public:
    static bool hasKey(std::string_view) { return false; }
    static void setInt(std::string_view, int) {}
    static int getInt(std::string_view, int) { return 0; }
    static void deleteKey(std::string_view) {}
};

} // namespace PlumoGroomingTool
