#pragma once

// The pets' fur, authored with the fur library's authoring tools from a committed groom script per pet
// (`content/fur/NAME.strokes.json`): strands placed per layer on the body pieces the layer covers, then
// groomed by the script's brush strokes and floods.

#include "content/pets/PetBlueprint.h"
#include "engine/storage/Result.h"

#include <filesystem>

namespace content {

/// Authors a furry pet's fur asset and groom asset from its groom script.
///
/// The script is a JSON object `{"layers": [LAYER, ...]}`. Each layer is placed on its own:
/// "name", "surfaces" (the `PetSurface` names of the body pieces it grows on, "Coat", "Face", ...),
/// "spacing" (authored strand spacing), "clumps" (clump guide spacings, coarsest first), "seed",
/// "rows" (quads along a card), the groom ranges "minHeight", "maxHeight", "minWidth", "maxWidth",
/// "randomRotation" and "randomHeight", and "strokes", a stroke script as `plumo-groom groom` applies it.
class PetGroom {
public:
    /// The groom script of `blueprint`.
    static std::filesystem::path scriptFile(const PetBlueprint& blueprint);

    /// Places and grooms the fur of `blueprint` on its model file `model` and writes the fur asset to
    /// `fur` and the groom asset beside it. It runs a headless application of its own, so it is called where
    /// none runs (the pet generator). The same model and script give the same bytes.
    static engine::Status author(const PetBlueprint& blueprint, const std::filesystem::path& model,
                                 const std::filesystem::path& fur);
};

} // namespace content
