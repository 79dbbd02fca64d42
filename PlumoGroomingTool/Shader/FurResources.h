#pragma once

namespace PlumoGroomingTool {

/// The fur system's named resources: the default fur material of each render pipeline ("BIRPDefaultFur",
/// "URPDefaultFur" and "HDRPDefaultFur", each + "Strands"), each declaring its colour and texture slots.
class FurResources {
public:
    /// Registers every fur resource with `engine::Resources`, replacing earlier ones of the same names.
    static void registerAll();
};

} // namespace PlumoGroomingTool
