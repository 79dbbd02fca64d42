#pragma once

#include <string_view>

namespace PlumoGroomingTool {

/// The authoring tool's per-project integer preferences. At run time they store nothing: `hasKey` is false,
/// `getInt` returns 0 and the other operations do nothing.
class PerProjectPreferences {
public:
    /// Whether `key` is stored (never at run time).
    static bool hasKey(std::string_view) { return false; }
    /// Stores `value` under `key` (nothing at run time).
    static void setInt(std::string_view, int) {}
    /// The value under `key` (0 at run time).
    static int getInt(std::string_view, int) { return 0; }
    /// Removes `key` (nothing at run time).
    static void deleteKey(std::string_view) {}
};

} // namespace PlumoGroomingTool
