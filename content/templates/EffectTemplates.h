#pragma once

namespace content {

/// The pooled effects and the money decks a customer pays with.
void addEffects();

} // namespace content
