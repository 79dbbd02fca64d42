#pragma once

namespace content {

/// The pet templates, built from the pets' glTF models and fur assets: pet 0 the furry dog, pet 1 the
/// elephant without fur, pet 2 the furry big cat. Each has a washing model (with the drying fur), a
/// painting model (its canvas colours its fur) and, when furry, a grooming model with the shaving fur.
void addPets();

} // namespace content
