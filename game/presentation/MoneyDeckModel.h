/*
 * Pairs a deck's object with its controller, so the pool looks the component up once.
 */
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

class MoneyDeckController;

/// One pooled money deck.
struct MoneyDeckModel {
    engine::Ref<engine::GameObject> obj;
    engine::Ref<MoneyDeckController> moneyDeckController;
};
