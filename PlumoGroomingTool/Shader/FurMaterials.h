#pragma once

/// @file
/// `registerFurMaterials()`: the default fur materials and the wind texture as named resources.

namespace PlumoGroomingTool {

/// Registers the default fur material of each render pipeline as a resource ("BIRPDefaultFur",
/// "URPDefaultFur" and "HDRPDefaultFur", each + "Strands"), each declaring its colour and texture slots and
/// carrying the shared strand texture (`FurStrandTexture`), and the wind distortion texture
/// "WindTexProceduralFur" unless the application has its own. Safe to call again: a later call replaces the
/// material registrations.
void registerFurMaterials();

} // namespace PlumoGroomingTool
