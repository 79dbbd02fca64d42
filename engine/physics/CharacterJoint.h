#pragma once

#include "engine/physics/Joint.h"

namespace engine {

/// A ball-and-socket joint: the anchors stay together, the bodies turn freely about them (chains, hoses,
/// limbs).
class CharacterJoint final : public Joint {};

} // namespace engine
