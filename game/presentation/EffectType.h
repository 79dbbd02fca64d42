/*
 * Numbers the pooled visual effects; the effects manager keys its pools by these values, prints
 * them in its errors and picks extra set-up by some.
 */
#pragma once

#include <cstdint>

/// The kinds of pooled visual effects.
enum class EffectType : std::int32_t {
    Confetti = 0,
    MergeEffect = 1,
    UpdatedItem = 2,
    HealthDamage = 3,
    Hit = 4,
    Coin = 5,
    HitCoin = 6,
    EquipedItem = 7,
    CoinsEarnedText = 8,
    CuttingHair = 9,
    WashingWater = 10,
    WashingSoapBubbles = 11,
    HairDryerWind = 12,
    Stinky = 13,
    CashSpawn = 14,
    WaterSplashes = 15,
    WashingSoapBubbles_Elephant = 16,
    WashingSoapBubbles_Panther = 17,
    GroomingStepCompleted = 18,
};
