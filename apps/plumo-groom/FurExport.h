#pragma once

#include <filesystem>

/// plumo-groom's `export`: the fur of a fur asset on its model written as a glTF mesh, skinned to the
/// model's skeleton when the model has one, so modelling tools can read and bind it.
class FurExport {
public:
    /// Draws `fur` on `model` headless, takes the fur mesh in the model's object space with one bone weight
    /// per vertex (from the nearest corner of each strand's root triangle, when the model is skinned) and
    /// writes it to `output` (.gltf, or .glb for binary). A skinned model's skeleton goes with it: its
    /// joints and their ancestors as nodes with their local placements, and the model's inverse bind
    /// matrices. The process exit status; messages on stderr.
    static int run(const std::filesystem::path& model, const std::filesystem::path& fur,
                   const std::filesystem::path& output);
};
