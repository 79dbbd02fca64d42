#pragma once

namespace content {

struct ShopInterface;

/// The grooming tools (hose, dryer, scissors, brush) with their controller, which shows its progress on the
/// interface's step bar and stage icons, and the paint colours.
void addTools(const ShopInterface& interface);

} // namespace content
