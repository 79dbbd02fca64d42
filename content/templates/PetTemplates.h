#pragma once

namespace content {

/// The pet templates: two pets without fur, washed and dried; the first one is painted too.
void addPets();

} // namespace content
