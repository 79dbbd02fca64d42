#pragma once

#include "engine/physics/Joint.h"

namespace engine {

/// Holds the two bodies in the placement they have when the joint takes hold.
class FixedJoint final : public Joint {};

} // namespace engine
