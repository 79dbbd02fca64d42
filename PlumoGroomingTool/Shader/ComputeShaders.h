#pragma once

/// @file
/// `registerComputeShaders()`: the fur library's compute shaders as named resources.

namespace PlumoGroomingTool {

/// Registers every compute shader of the fur library as a resource under its name ("MeshBaker",
/// "MeshBakerFull", "MeshBufferToNativeCode", ...), built on first load. Safe to call again: a later call
/// replaces the registrations, and shaders already loaded stay with their holders.
void registerComputeShaders();

} // namespace PlumoGroomingTool
