#pragma once

namespace content {

/// Side of the shave mask in pixels. 512² RGBA keeps the mask and its writable copy at 1 MiB each on the
/// CPU (and every stamp's upload small); a body piece's atlas tile still spans 100 or more mask pixels.
inline constexpr int kShaveMaskSize = 512;
/// Half side of the scissors' stamp in shave mask pixels: about a twentieth of the mask's side, a patch of
/// coat as wide as the blades.
inline constexpr int kScissorsStampRadius = kShaveMaskSize / 20;

/// The pet templates, built from the pets' glTF models and fur assets: pet 0 the furry dog, pet 1 the
/// elephant without fur, pet 2 the furry big cat. Each has a washing model (with the drying fur), a
/// painting model (its canvas colours its fur) and, when furry, a grooming model with the shaving fur.
void addPets();

} // namespace content
