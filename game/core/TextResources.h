#pragma once

#include <string_view>

/// Preference keys and physics layers shared across the game.
class TextResources {
public:
    /// Preference key of the day number.
    static constexpr std::string_view KEY_GAME_LEVEL = "key_game_lvl";
    /// Preference key that no part of the game reads or writes.
    static constexpr std::string_view KEY_TUT_NEXT_WAVE = "key_tut_next_wave";
    /// Preference key of the level-template position.
    static constexpr std::string_view KEY_GAME_LEVEL_INDEX = "key_game_lvl_index";
    /// Preference key of the one-time flag of the first day numbered 3 or more.
    static constexpr std::string_view KEY_ONBOARDING_LEVELS = "key_onboarding_levels";
    /// Preference key of the flag set once every level template was played.
    static constexpr std::string_view KEY_FINISHED_ALL_LEVELS = "key_finished_all_levels";

    /// Physics layer of the pets.
    static constexpr int LAYER_PET = 6;
    /// Physics layer of the grooming tools.
    static constexpr int LAYER_GROMING_ELEMENT = 7;
    /// Physics layer of the ground.
    static constexpr int LAYER_GROUND = 8;
    /// Physics layer of scenery.
    static constexpr int LAYER_AMBIENT_ELEMENT = 9;
    /// Physics layer of the hose segments.
    static constexpr int LAYER_HOSE_SEGEMENT = 10;
    /// Physics layer of the customers.
    static constexpr int LAYER_NPC = 11;
};
