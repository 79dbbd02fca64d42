/*
 * Turns a payment into pooled money decks that appear one after another. InitMoneyBunch starts
 * SpawnBunch, which takes a free deck, places it, and hands its value to
 * MoneyDeckController::InitDeck; the deck adds the money itself on arrival. isSpawning admits one
 * bunch at a time, and unspawnedValue_ holds what no deck carries yet, so BankAll can settle
 * everything early.
 */
#include "game/presentation/MoneyBunchManager.h"

#include "engine/core/Random.h"
#include "game/core/MoneyManager.h"
#include "game/presentation/EffectsManager.h"
#include "game/presentation/MoneyDeckController.h"

#include <algorithm>

namespace {

/// Euler angles that turn an effect's forward axis up.
constexpr glm::vec3 kCoinsUp{-90.0f, 0.0f, 0.0f};

} // namespace

void MoneyBunchManager::Init() {
    persistOnSceneLoad = false;
    MonoSingleton::Init();
}

void MoneyBunchManager::awake() {
    spawnedDecks.clear();
    if (!moneyDeckPrefab) {
        engine::Log::error("The money deck template is missing; payments show no decks.");
        return;
    }
    for (int i = 0; i < initialSpawnAmount; ++i) {
        spawnedDecks.push_back(SpawnDeck());
    }
}

MoneyDeckModel MoneyBunchManager::SpawnDeck() {
    engine::GameObject& deck = moneyDeckPrefab->instantiate(&transform());
    // Inactive marks a deck as free, which is what TakeDeck searches for.
    deck.setActive(false);
    return {deck, deck.getComponent<MoneyDeckController>()};
}

// The deck comes back still inactive, so the caller must activate it before the next call or the
// same deck is handed out twice.
MoneyDeckModel MoneyBunchManager::TakeDeck() {
    const auto free = std::find_if(spawnedDecks.begin(), spawnedDecks.end(), [](const MoneyDeckModel& deck) {
        return deck.obj && !deck.obj->activeSelf();
    });
    if (free != spawnedDecks.end()) {
        return *free;
    }
    spawnedDecks.push_back(SpawnDeck());
    return spawnedDecks.back();
}

void MoneyBunchManager::InitMoneyBunch(const glm::vec3& pos, int amount, float moneyValue) {
    if (isSpawning) {
        return;
    }
    // Set before the start, because a bunch with amount 0 clears the flag without ever waiting;
    // setting it afterwards could leave it stuck at true.
    isSpawning = true;
    spawning_ = startSequence(SpawnBunch(pos, amount, moneyValue));
}

void MoneyBunchManager::BankAll() {
    if (isSpawning) {
        // Stopping first keeps further decks from spawning with value that is paid here. With 5
        // decks of 10 and two spawned, 30 is paid here and the two decks settle their own 10 each
        // below.
        stopSequence(spawning_);
        isSpawning = false;
        if (unspawnedValue_ > 0.0f) {
            MoneyManager::instance()->AddMoney(unspawnedValue_);
        }
    }
    unspawnedValue_ = 0.0f;
    for (const MoneyDeckModel& deck : spawnedDecks) {
        if (deck.moneyDeckController) {
            deck.moneyDeckController->Bank();
        }
    }
}

// Takes the position by value, because the sequence goes on after the caller's vector may be gone.
engine::Sequence MoneyBunchManager::SpawnBunch(glm::vec3 pos, int amount, float moneyValue) {
    const glm::vec3 spawnPoint = pos + glm::vec3(0.0f, 0.5f, 0.0f);
    EffectsManager::instance()->RequestEffect(EffectType::CashSpawn, spawnPoint, glm::vec3(0.0f), nullptr);
    unspawnedValue_ = moneyDeckPrefab ? static_cast<float>(amount) * moneyValue : 0.0f;
    // Coins spring up and land with texts of what the balance gains, which fly to the money counter.
    const float gain =
        static_cast<float>(std::max(amount, 0)) * moneyValue * MoneyManager::instance()->incomeMultiplier;
    EffectsManager::instance()->RequestEffect(EffectType::Coin, spawnPoint, kCoinsUp, nullptr, "", gain,
                                              nullptr);
    for (int i = 0; i < amount && moneyDeckPrefab; ++i) {
        // Lowered before the deck receives its value, so no amount is counted twice: 3 decks of 10
        // leave 20, then 10, then 0.
        unspawnedValue_ = static_cast<float>(amount - i - 1) * moneyValue;
        const MoneyDeckModel deck = TakeDeck();
        deck.obj->transform().setPosition(spawnPoint + engine::Random::insideUnitSphere() * spawnRadius);
        deck.obj->setActive(true);
        if (deck.moneyDeckController) {
            deck.moneyDeckController->InitDeck(moneyValue);
        }
        co_await engine::waitSeconds(spawnDelay);
    }
    isSpawning = false;
}
