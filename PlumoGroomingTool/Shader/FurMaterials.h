#pragma once

namespace PlumoGroomingTool {

/// Registers the default fur material of each render pipeline as a resource ("BIRPDefaultFur",
/// "URPDefaultFur" and "HDRPDefaultFur", each + "Strands"), each declaring its colour and texture slots and
/// carrying the shared strand texture (`FurStrandTexture`). Safe to call again: a later call replaces the
/// registrations.
void registerFurMaterials();

} // namespace PlumoGroomingTool
