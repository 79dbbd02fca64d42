#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

#include <glm/vec3.hpp>

namespace engine {
class Rigidbody;
}

/// One money deck: tumbles under physics for a moment, then flies to the money counter, spinning and
/// shrinking, and adds its value to the balance when it arrives.
class MoneyDeckController : public engine::Component {
public:
    /// Flight speed to the counter, world units per second.
    float animationSpeed = 1.0f;
    /// Spin axis weights.
    glm::vec3 rotationDir{0.0f};
    /// Spin in degrees per frame.
    float rotationSpeed = 10.0f;
    /// Scale on arrival.
    glm::vec3 targetScale{0.0f};
    /// The running animation, stopped by a restart.
    engine::SequenceHandle animationCor;
    /// The deck's physics body, taken at creation.
    engine::Ref<engine::Rigidbody> rigBody;

    /// (Re)starts the deck's fall and flight; it pays `moneyValue` on arrival.
    void InitDeck(float moneyValue);
    /// Pays the deck's value at once and hides it, when it is still on its way.
    void Bank();

    /// Takes the rigid body.
    void awake() override;

private:
    engine::Sequence Animate(float moneyValue);

    /// The value the deck pays on arrival; 0 once paid.
    float pendingValue_ = 0.0f;
};
