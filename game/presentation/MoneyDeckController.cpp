/*
 * Carries one deck's value from the counter to the balance: InitDeck starts Animate, which waits,
 * flies and pays, while Bank cuts this short. pendingValue_ records what is still owed, and both
 * paying paths clear it before calling AddMoney. Deactivating the object at the end returns the
 * deck to the pool.
 */
#include "game/presentation/MoneyDeckController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/math/MathUtils.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/MoneyManager.h"
#include "game/presentation/MenuManager.h"

#include <algorithm>

void MoneyDeckController::awake() {
    rigBody = getComponent<engine::Rigidbody>();
}

void MoneyDeckController::InitDeck(float moneyValue) {
    // The last flight left the deck shrunk, and Animate takes its starting scale from here.
    transform().setLocalScale(glm::vec3(1.0f));
    stopSequence(animationCor);
    pendingValue_ = moneyValue;
    if (rigBody) {
        rigBody->setIsKinematic(false);
    }
    animationCor = startSequence(Animate(moneyValue));
}

engine::Sequence MoneyDeckController::Animate(float moneyValue) {
    // The random wait lets decks of one bunch leave at different moments.
    co_await engine::waitSeconds(engine::Random::range(0.5f, 1.5f));
    if (rigBody) {
        // Physics must let go of the body before the loop below moves the deck by hand.
        rigBody->setIsKinematic(true);
    }
    const engine::Ref<engine::Transform> target = MenuManager::instance()->coinCollectTr;
    engine::Transform& deck = transform();
    const glm::vec3 startScale = deck.localScale();
    // Without a target the distance is 0, so the loop is skipped and the deck pays right after its
    // wait.
    float d = target ? glm::distance(deck.position(), target->position()) : 0.0f;
    while (target && d > 0.1f) {
        d = glm::distance(deck.position(), target->position());
        deck.setPosition(engine::moveTowards(deck.position(), target->position(),
                                             engine::Time::deltaTime() * animationSpeed));
        deck.rotate(rotationDir * rotationSpeed);
        // Full size until one unit away, then shrinking with distance: at 0.4 units and a zero
        // targetScale the deck has 0.4 of its starting size.
        deck.setLocalScale(targetScale + (startScale - targetScale) * std::clamp(d, 0.0f, 1.0f));
        co_await engine::nextFrame();
    }
    pendingValue_ = 0.0f;
    MoneyManager::instance()->AddMoney(moneyValue);
    gameObject().setActive(false);
}

void MoneyDeckController::Bank() {
    // Free or already paid decks are ignored, so BankAll can call this on the whole pool.
    if (pendingValue_ <= 0.0f || !gameObject().activeSelf()) {
        return;
    }
    stopSequence(animationCor);
    const float value = pendingValue_;
    pendingValue_ = 0.0f;
    MoneyManager::instance()->AddMoney(value);
    gameObject().setActive(false);
}
