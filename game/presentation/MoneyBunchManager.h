#pragma once

#include "engine/core/Prefab.h"
#include "engine/core/Sequence.h"
#include "game/core/MonoSingleton.h"
#include "game/presentation/MoneyDeckModel.h"

#include <glm/vec3.hpp>
#include <memory>
#include <vector>

/// Turns a payment into a bunch of money decks that pop out at the counter, tumble, then fly to the money
/// counter and pay their value on arrival. Decks come from a pool that grows when all are in flight.
class MoneyBunchManager : public MonoSingleton<MoneyBunchManager> {
public:
    /// One money deck (with a rigid body and a `MoneyDeckController`).
    std::shared_ptr<engine::Prefab> moneyDeckPrefab;
    /// Decks created at start.
    int initialSpawnAmount = 20;
    /// Radius of the ball in which decks appear (world units).
    float spawnRadius = 0.5f;
    /// Seconds between two decks.
    float spawnDelay = 0.1f;
    /// The deck pool.
    std::vector<MoneyDeckModel> spawnedDecks;
    /// True while a bunch is being spawned.
    bool isSpawning = false;

    /// Spawns `amount` decks worth `moneyValue` each around `pos`; dropped while a bunch is spawning.
    void InitMoneyBunch(const glm::vec3& pos, int amount, float moneyValue);
    /// Pays at once the value of every deck still on its way or not yet spawned (the day is over).
    void BankAll();

    void Init() override;
    /// Fills the pool (replaces the base creation step).
    void awake() override;

private:
    /// A new deck under the manager, inactive.
    MoneyDeckModel SpawnDeck();
    /// The first inactive deck, or a new one.
    MoneyDeckModel TakeDeck();
    engine::Sequence SpawnBunch(glm::vec3 pos, int amount, float moneyValue);

    engine::SequenceHandle spawning_;
    /// Value of the decks of the running bunch not spawned yet.
    float unspawnedValue_ = 0.0f;
};
