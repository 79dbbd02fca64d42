/*
 * Keeps one generator for all shuffles; seeded once, it continues its sequence between calls.
 */
#include "game/levels/ListExtensions.h"

#include <chrono>

std::mt19937& ListExtensions::rng() {
    static std::mt19937 generator(
        static_cast<std::mt19937::result_type>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return generator;
}
