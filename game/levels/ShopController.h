#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

#include <glm/vec3.hpp>

/// The shop: the places customers walk between and the counter spot where their money appears.
class ShopController : public engine::Component {
public:
    /// The spot on the counter; a customer's money is spawned there.
    engine::Ref<engine::Transform> counterPetPosTr;
    /// Not read by the game.
    glm::vec3 counterPetRot{0.0f};
    /// Where each customer is placed before walking in.
    engine::Ref<engine::Transform> walkStartTr;
    /// Where a customer stands at the counter.
    engine::Ref<engine::Transform> counterStandTr;
    /// The door a customer walks out to.
    engine::Ref<engine::Transform> walkEndTr;
};
