#pragma once

#include "engine/ui/Sprite.h"
#include "game/tools/GroomingElementType.h"

#include <glm/vec4.hpp>

namespace content {

/// The interface's pictures, drawn in code: a coin, the customers' faces, the grooming steps' pictograms,
/// round badges and the pictures of the looks the customers ask for.
namespace Pictures {

/// A gold coin with a rim and a star.
engine::Sprite coin();
/// A round face: smiling when `happy`, else frowning with angry brows.
engine::Sprite emoji(bool happy);
/// A round badge in `colour` with a soft rim, behind a stage pictogram.
engine::Sprite badge(const glm::vec4& colour);
/// A white ring that marks the picked paint colour.
engine::Sprite selectionRing();
/// A white pictogram of a step: a water drop, a dryer's airflow, scissors, a brush.
engine::Sprite stepPictogram(GroomingElementType type);
/// Whose face a request's picture shows, in the order of the pets' ids.
enum class PetFace { Dog, Elephant, Cat };

/// The face of `pet` in `coat` with sparkles and a bow in `accent`: the look a request asks for.
engine::Sprite requestedLook(PetFace pet, const glm::vec4& coat, const glm::vec4& accent);

} // namespace Pictures

} // namespace content
